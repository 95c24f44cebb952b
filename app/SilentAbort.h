#pragma once
// Stands for a silent abort: it ends an operation quietly and is never logged.
#include <exception>

struct SilentAbort : std::exception {
  const char* what() const noexcept override { return "Operation aborted"; }
};
