#pragma once
// The exception log Data/Log.dat: one line per exception that escaped an
// event handler. Writing it never raises.
#include <ctime>
#include <exception>
#include <string>
#include <string_view>

// "yyyy-mm-dd hh:nn:ss" + " " + message + CR LF.
std::string FormatLogEntry(const std::tm& localTime, std::string_view message);

// Appends one entry stamped with the current local time, opening and closing
// the file for it. When the log cannot be written the entry goes to standard
// error instead.
void AppendLogEntry(const std::string& logPath, std::string_view message) noexcept;

// Appends `message` to Data/Log.dat beside the program.
void LogException(std::string_view message) noexcept;

// The application's top-level handler: logs to Data/Log.dat beside the
// program; a SilentAbort is dropped. What escapes event handlers comes
// through the overload of platform/ExceptionHandler.h.
void appEventsException(const std::exception& e) noexcept;
