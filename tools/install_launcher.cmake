# Runs at install time (included by cmake_install.cmake): the launcher on
# PATH and the menu entry, both naming the prefix the install goes to, which
# `cmake --install --prefix` may choose only now.
# In: ORVIX_BINDIR, ORVIX_INSTALL_DIR, ORVIX_DATADIR (relative to the
# prefix), ORVIX_DESKTOP_IN (the menu entry's template).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

# <prefix>/bin/orvix links to the program, so /proc/self/exe still names the
# program folder beside its Data/.
set(link "${root}/${ORVIX_BINDIR}/orvix")
file(RELATIVE_PATH target "/${ORVIX_BINDIR}" "/${ORVIX_INSTALL_DIR}/orvix")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "${root}/${ORVIX_BINDIR}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")

# Exec names the launcher by its full path; a path with characters the
# desktop entry rules reserve is quoted, and within the quotes ", `, $ and \
# take a backslash (which the string rules then double), % is doubled.
set(exec "${CMAKE_INSTALL_PREFIX}/${ORVIX_BINDIR}/orvix")
string(REPLACE "%" "%%" exec "${exec}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+%-]+$")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(ORVIX_EXEC "${exec}")
set(entry "${root}/${ORVIX_DATADIR}/applications/orvix.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ORVIX_DESKTOP_IN}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")

# The desktop's caches, so that a file manager offers Orvix for .swf files
# at once; only where the tools exist, and not for a staged install
# (DESTDIR), whose package does this on the target system.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    message(STATUS "Updating the desktop database: ${root}/${ORVIX_DATADIR}/applications")
    execute_process(COMMAND "${update_desktop}" "${root}/${ORVIX_DATADIR}/applications" RESULT_VARIABLE rc)
  endif()
  find_program(update_mime update-mime-database)
  if(update_mime AND EXISTS "${root}/${ORVIX_DATADIR}/mime/packages")
    message(STATUS "Updating the MIME database: ${root}/${ORVIX_DATADIR}/mime")
    execute_process(COMMAND "${update_mime}" "${root}/${ORVIX_DATADIR}/mime" RESULT_VARIABLE rc)
  endif()
endif()
