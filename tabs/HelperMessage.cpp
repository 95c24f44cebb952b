/*
 * Splits a quoted report into views that last only as long as the caller's string.
 */
#include "tabs/HelperMessage.h"

std::optional<std::vector<std::string_view>> MessageWords(const std::string& json) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  const std::string_view body = std::string_view(json).substr(1, json.size() - 2);
  std::vector<std::string_view> words;
  for (std::size_t start = 0;;) {
    std::size_t end = body.find(' ', start);
    // Two spaces in a row give an empty word, and an empty body gives one.
    words.push_back(body.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return words;
}
