/*
 * Builds the address of the update query and reads the reply in stages. AnswerText turns the raw
 * bytes into UTF-8, CurrentVersionOf cuts the version out of that text, and AnnouncesUpdate
 * compares it with the program's own. Decoding has to come first, because the prefix is searched
 * byte by byte and would not be found in UTF-16.
 */
#include "update/UpdateAnswer.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>

#include "platform/SchemePaths.h"

namespace {

struct Encoding {
  std::string name;
  std::size_t skip = 0;  // bytes of a byte order mark
};

// Only `a` is lowered, so `b` must be given in lower case. Both must end together: "utf-16le" does
// not match "utf-16".
bool SameLabel(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return i == a.size() && !b[i];
}

Encoding EncodingOf(std::string_view body, const std::string& charset) {
  if (body.substr(0, 3) == "\xEF\xBB\xBF") return {"UTF-8", 3};
  if (body.substr(0, 2) == "\xFF\xFE") return {"UTF-16LE", 2};
  if (body.substr(0, 2) == "\xFE\xFF") return {"UTF-16BE", 2};
  // Without a mark, "utf-16" means little-endian, as browsers read it.
  if (SameLabel(charset, "utf-16")) return {"UTF-16LE", 0};
  return {charset, 0};
}

// `in` from `encoding` to UTF-8; nothing when this system does not know the
// encoding.
std::optional<std::string> ToUtf8(std::string_view in, const std::string& encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == iconv_t(-1)) return std::nullopt;
  // What is dropped from a sequence that does not decode.
  const std::size_t unit = encoding.find("16") != std::string::npos ? 2 : 1;
  std::string out;
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  // Each call moves `src` and `left` past what was converted. E2BIG only means the buffer filled
  // up, so it counts as success and the loop goes on with the rest.
  auto drain = [&](bool flush) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = flush ? iconv(cd, nullptr, nullptr, &dst, &room) : iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, std::size_t(dst - buffer));
    return r != std::size_t(-1) || errno == E2BIG;
  };
  while (left > 0) {
    if (!drain(false)) {
      // A sequence that does not decode, or one cut off at the end.
      out += "\xEF\xBF\xBD";
      // Dropping whole units keeps UTF-16 aligned. A single byte left at the end gives min(2, 1) =
      // 1, so `left` reaches 0 instead of wrapping.
      const std::size_t n = std::min(unit, left);
      src += n;
      left -= n;
    }
  }
  // Some encodings hold back a last character until iconv is called without input.
  drain(true);
  iconv_close(cd);
  return out;
}

}  // namespace

std::string UpdateRequestURL(const std::string& checkURL, const std::string& version,
                             const std::string& machineID) {
  return checkURL + "?var=" + PercentEncode(version) + "&MAC=" + PercentEncode(machineID);
}

std::string AnswerText(const std::string& body, const std::string& charset) {
  const Encoding e = EncodingOf(body, charset);
  const std::string_view text = std::string_view(body).substr(e.skip);
  if (e.name.empty()) return std::string(text);
  return ToUtf8(text, e.name).value_or(std::string(text));
}

std::optional<std::string> CurrentVersionOf(const std::string& body) {
  static const std::string kPrefix = "CurrentVersion=";
  auto start = body.find(kPrefix);
  if (start == std::string::npos) return std::nullopt;
  start += kPrefix.size();
  auto end = body.find(';', start);
  if (end == std::string::npos) return std::nullopt;
  // For "a;CurrentVersion=2.0;" start goes from 2 to 17 and end is 20, giving "2.0".
  return body.substr(start, end - start);
}

bool AnnouncesUpdate(const std::string& body, const std::string& ownVersion) {
  auto version = CurrentVersionOf(body);
  // Compared as text, so a lower version counts too; an answer without a version never does.
  return version && *version != ownVersion;
}
