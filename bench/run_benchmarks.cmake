# Runs every benchmark of BENCHMARKS ("|"-separated programs), each with
# ORVIX_BENCH_SUMMARY=SUMMARY, whatever the others did; then prints the
# summary (SUMMARY_PROGRAM). A benchmark that fails has a failed row in the
# summary, and the run fails at its end, once everything has run.
file(REMOVE ${SUMMARY})
string(REPLACE "|" ";" benchmarks "${BENCHMARKS}")
set(failed)
foreach(program IN LISTS benchmarks)
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ORVIX_BENCH_SUMMARY=${SUMMARY} ${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND failed "${name} (${status})")
    file(APPEND ${SUMMARY} "${name}: did not end well (${status})\tfailed\t0\t\tfailed\n")
  endif()
endforeach()
execute_process(COMMAND ${SUMMARY_PROGRAM} ${SUMMARY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  list(APPEND failed "the summary (${status})")
endif()
if(failed)
  list(JOIN failed ", " failed)
  message(FATAL_ERROR "Failed: ${failed}")
endif()
