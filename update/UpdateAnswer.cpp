#include "update/UpdateAnswer.h"

namespace {
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte outside the URI's unreserved set as %XX (upper-case hex).
std::string QueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string UpdateRequestURL(const std::string& checkURL, const std::string& version,
                             const std::string& machineID) {
  return checkURL + "?var=" + QueryValue(version) + "&MAC=" + QueryValue(machineID);
}

std::optional<std::string> CurrentVersionOf(const std::string& body) {
  static const std::string kPrefix = "CurrentVersion=";
  auto start = body.find(kPrefix);
  if (start == std::string::npos) return std::nullopt;
  start += kPrefix.size();
  auto end = body.find(';', start);
  if (end == std::string::npos) return std::nullopt;
  return body.substr(start, end - start);
}

bool AnnouncesUpdate(const std::string& body, const std::string& ownVersion) {
  auto version = CurrentVersionOf(body);
  return version && *version != ownVersion;
}
