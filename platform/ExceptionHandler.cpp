/*
 * Rethrows an exception to sort it by type for the log, and has glibmm do so for slots.
 */
#include "platform/ExceptionHandler.h"

#include <glibmm/exception.h>
#include <glibmm/exceptionhandler.h>

void appEventsException(std::exception_ptr e) noexcept {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    appEventsException(ex);
  } catch (const Glib::Exception& ex) {
    // Building the message may throw too, and an exception leaving this noexcept function would
    // end the program.
    try {
      LogException(ex.what().raw());
    } catch (...) {
      LogException("Unknown exception");
    }
  } catch (...) {
    LogException("Unknown exception");
  }
}

void InstallExceptionHandler() {
  // The static's initialiser runs once, so repeated calls add no second handler.
  static const bool installed = [] {
    Glib::add_exception_handler([] { appEventsException(std::current_exception()); });
    return true;
  }();
  (void)installed;
}
