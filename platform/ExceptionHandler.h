#pragma once
// Where exceptions that escape event handlers go: gtkmm slots through
// glibmm's exception handlers, raw C callbacks through Guarded.
#include <exception>

#include "app/ExceptionLog.h"

// Logs what `e` holds by its message: a standard exception or a glibmm one
// (Glib::Exception is no std::exception); anything else as
// "Unknown exception". A SilentAbort is dropped.
void appEventsException(std::exception_ptr e) noexcept;

// Makes appEventsException glibmm's handler for exceptions escaping slots.
void InstallExceptionHandler();
