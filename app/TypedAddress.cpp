/*
 * Finds the first and last non-blank characters and keeps the span between, inner spaces included.
 */
#include "app/TypedAddress.h"

std::string TypedTarget(const std::string& typed) {
  const char* space = " \t\r\n\f\v";
  const std::size_t first = typed.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return typed.substr(first, typed.find_last_not_of(space) - first + 1);
}
