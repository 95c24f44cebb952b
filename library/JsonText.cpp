/*
 * Turns JSON text into a JsonValue tree and back. ParseJson runs a Reader, a recursive descent
 * parser whose methods share one cursor, i_: they consume what they recognise and return false on
 * the first error, after which the cursor and the half-filled value are of no use and Document
 * returns nothing. Strings are unescaped on the way in, and JsonQuote escapes them again for
 * WriteJson. Both directions judge raw UTF-8 with ValidUtf8At, the reader refusing what is invalid
 * and the writer replacing it.
 */
#include "library/JsonText.h"

namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<JsonValue> Document() {
    JsonValue v;
    if (!Value(v, 0)) return std::nullopt;
    Space();
    if (i_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Skips white space first, so callers can look for punctuation without calling Space. On a
  // mismatch the white space stays consumed, which does no harm between tokens.
  bool Take(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    // i_ never passes the end of s_, so substr cannot throw; near the end it gives a shorter
    // piece, which fails the comparison. What follows the word is not looked at: "truex" is
    // refused later, when the caller finds the x where a comma, a bracket or the end belongs.
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  bool Value(JsonValue& v, int depth) {
    // The outermost value has depth 0 and each container adds one, so a value at depth 32 is still
    // read and one at 33 ends the parse.
    if (depth > kJsonMaxDepth) return false;
    Space();
    if (i_ >= s_.size()) return false;
    char c = s_[i_];
    if (c == '{') return Object(v, depth);
    if (c == '[') return Array(v, depth);
    if (c == '"') {
      v.type = JsonValue::Type::String;
      return String(v.text);
    }
    if (c == 't' || c == 'f') {
      v.type = JsonValue::Type::Bool;
      v.boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      v.type = JsonValue::Type::Null;
      return Word("null");
    }
    return Number(v);
  }

  bool Object(JsonValue& v, int depth) {
    v.type = JsonValue::Type::Object;
    ++i_;
    if (Take('}')) return true;
    // A comma obliges another member to follow, so {"a":1,} fails at the test for the opening
    // quote. Array refuses [1,] likewise, since ] cannot begin a number.
    do {
      Space();
      std::string name;
      // String steps over its opening quote unchecked, so the quote has to be tested before the
      // call.
      if (i_ >= s_.size() || s_[i_] != '"' || !String(name) || !Take(':')) return false;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      v.members.emplace_back(std::move(name), std::move(member));
    } while (Take(','));
    return Take('}');
  }

  bool Array(JsonValue& v, int depth) {
    v.type = JsonValue::Type::Array;
    ++i_;
    if (Take(']')) return true;
    do {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      v.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  bool Digits() {
    std::size_t start = i_;
    while (i_ < s_.size() && Digit(s_[i_])) ++i_;
    return i_ > start;
  }

  bool Number(JsonValue& v) {
    v.type = JsonValue::Type::Number;
    std::size_t start = i_;
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    // A leading zero stands alone: for 012 the number ends after the 0, and the caller fails on
    // the 12 that is left.
    if (i_ < s_.size() && s_[i_] == '0')
      ++i_;
    else if (!Digits())
      return false;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      if (!Digits()) return false;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!Digits()) return false;
    }
    v.text = std::string(s_.substr(start, i_ - start));
    return true;
  }

  bool Hex4(unsigned& out) {
    if (i_ + 4 > s_.size()) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s_[i_++];
      int d = Digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      out = out * 16 + static_cast<unsigned>(d);
    }
    return true;
  }

  // cp must be a whole code point, not half of a surrogate pair; String combines pairs before it
  // calls. 0xE9, for example, falls in the two-byte range and gives C3 A9.
  static void Utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // The length of the valid UTF-8 sequence at `i`, 0 when there is none.
  std::size_t Utf8Length(std::size_t i) const;

  bool String(std::string& out) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        std::size_t n = Utf8Length(i_);
        if (n == 0) return false;
        out.append(s_.substr(i_, n));
        i_ += n;
        continue;
      }
      if (++i_ >= s_.size()) return false;
      char e = s_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            // A high surrogate counts only with its low half escaped directly after it. For D83D
            // DE00 the sum below is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (!Word("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The length of the valid UTF-8 sequence starting at s[i]; 0 for none
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t ValidUtf8At(std::string_view s, std::size_t i) {
  // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the end
  // of the text fails without further bounds tests. The index i itself must lie inside s, or the
  // result would be 1.
  auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = byte(i);
  auto cont = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could start only overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned c1 = byte(i + 1);
    if (!cont(i + 1) || !cont(i + 2)) return 0;
    if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned c1 = byte(i + 1);
    if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
    // Below F0 90 the value would fit three bytes (overlong); from F4 90 on it would lie beyond
    // U+10FFFF.
    if (c == 0xF0 && c1 < 0x90) return 0;
    if (c == 0xF4 && c1 >= 0x90) return 0;
    return 4;
  }
  return 0;
}

std::size_t Reader::Utf8Length(std::size_t i) const { return ValidUtf8At(s_, i); }

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  if (type != Type::Object) return nullptr;
  // The pointer leads into members, so it holds only until that vector changes or goes.
  for (const auto& [n, v] : members)
    if (n == name) return &v;
  return nullptr;
}

std::optional<std::uint64_t> JsonValue::Unsigned() const {
  if (type != Type::Number || text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tests n * 10 + d before it can wrap round. With n = 1844674407370955161 a further 5 gives
    // exactly UINT64_MAX and passes, while a 6 lowers the bound to 1844674407370955160 and is
    // refused.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<JsonValue> ParseJson(std::string_view text) { return Reader(text).Document(); }

std::string JsonQuote(std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c >= 0x80) {
      std::size_t n = ValidUtf8At(s, i);
      if (n == 0) {
        // Replaces one byte and goes on at the next, so the two bytes E2 82 without their third
        // become two U+FFFD.
        out += "\xEF\xBF\xBD";
        ++i;
        continue;
      }
      out.append(s.substr(i, n));
      i += n;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string WriteJson(const JsonValue& v) {
  switch (v.type) {
    case JsonValue::Type::Null:
      return "null";
    case JsonValue::Type::Bool:
      return v.boolean ? "true" : "false";
    case JsonValue::Type::Number:
      // Not checked: a tree built by hand must hold a valid number here, or the output is not
      // JSON.
      return v.text;
    case JsonValue::Type::String:
      return JsonQuote(v.text);
    case JsonValue::Type::Array: {
      std::string out = "[";
      // The recursion goes as deep as the tree, which ParseJson bounds but a tree built by hand
      // need not.
      for (std::size_t i = 0; i < v.items.size(); ++i) out += (i ? "," : "") + WriteJson(v.items[i]);
      return out + "]";
    }
    case JsonValue::Type::Object: {
      std::string out = "{";
      for (std::size_t i = 0; i < v.members.size(); ++i)
        out += (i ? "," : "") + JsonQuote(v.members[i].first) + ":" + WriteJson(v.members[i].second);
      return out + "}";
    }
  }
  return "null";
}
