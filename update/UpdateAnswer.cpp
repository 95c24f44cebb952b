#include "update/UpdateAnswer.h"

#include "platform/SchemePaths.h"

std::string UpdateRequestURL(const std::string& checkURL, const std::string& version,
                             const std::string& machineID) {
  return checkURL + "?var=" + PercentEncode(version) + "&MAC=" + PercentEncode(machineID);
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
