#pragma once
// The tab helper's reports: a JSON string without escapes, its words
// separated by single spaces (addresses and texts percent-encoded).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words of `json` (views into it); nothing when it is not a JSON string.
std::optional<std::vector<std::string_view>> MessageWords(const std::string& json);
