#pragma once
// JSON text apart from any library: a strict reader that gives a small tree
// (or nothing for text that is not JSON), and the quoting the writers use.
// Made for files that anyone may have edited: nesting is bounded, numbers
// stay text until a caller asks for one, strings must be valid UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in their order, duplicates kept

  bool Is(Type t) const { return type == t; }
  // The first member named `name` of an object; nothing otherwise.
  const JsonValue* Member(std::string_view name) const;
  // A number written as a plain non-negative integer (no sign, fraction or
  // exponent) that fits 64 bits.
  std::optional<std::uint64_t> Unsigned() const;
};

// Nesting deeper than this is refused: a hostile file cannot exhaust the
// stack.
inline constexpr int kJsonMaxDepth = 32;

// The whole of `text` as one JSON value (white space around it allowed);
// nothing for anything else.
std::optional<JsonValue> ParseJson(std::string_view text);

// `v` as JSON text, compact; numbers as they were written.
std::string WriteJson(const JsonValue& v);

// `s` as a JSON string, quotes included. Bytes that are not valid UTF-8
// become U+FFFD, so the text is always valid JSON.
std::string JsonQuote(std::string_view s);
