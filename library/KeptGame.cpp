#include "library/KeptGame.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <set>

#include "library/JsonText.h"
#include "library/LibraryRules.h"
#include "platform/SchemePaths.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '_' || c == '-';
}

// Names that Windows gives to devices, whatever follows their first dot.
bool IsDeviceName(std::string_view segment) {
  std::string stem(segment.substr(0, segment.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

// The last segment of an address's path, decoded once where it can be.
std::string LastSegment(std::string_view address) {
  std::string_view rest = address;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "";  // only a host
  rest = rest.substr(rest.rfind('/') + 1);
  if (std::optional<std::string> decoded = PercentDecodeOnce(rest)) return *decoded;
  return std::string(rest);
}

bool IsSoundSegment(std::string_view s) {
  if (s.empty() || s.size() > kKeptMaxSegment || s.front() == '.' || s.back() == '.') return false;
  if (!std::all_of(s.begin(), s.end(), IsNameByte)) return false;
  return !IsDeviceName(s);
}

bool IsTokenByte(char c) {
  return IsNameByte(c) || c == '!' || c == '#' || c == '$' || c == '&' || c == '^' || c == '+';
}

bool IsHex64(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f');
         });
}

std::string WithoutFragment(std::string_view url) { return std::string(url.substr(0, url.find('#'))); }

const std::string* StringMember(const JsonValue& object, std::string_view name) {
  const JsonValue* v = object.Member(name);
  return v && v->Is(JsonValue::Type::String) ? &v->text : nullptr;
}

std::string StringOr(const JsonValue& object, std::string_view name) {
  const std::string* s = StringMember(object, name);
  return s ? *s : std::string();
}

// A file entry whose every member is sound.
std::optional<KeptFile> FileEntry(const JsonValue& v) {
  if (!v.Is(JsonValue::Type::Object)) return std::nullopt;
  const std::string* url = StringMember(v, "url");
  const std::string* name = StringMember(v, "name");
  const std::string* sha = StringMember(v, "sha256");
  const JsonValue* size = v.Member("size");
  const JsonValue* type = v.Member("type");
  if (!url || !IsKeepableAddress(*url) || !name || !IsKeptFileName(*name) || !sha || !IsHex64(*sha) || !size)
    return std::nullopt;
  std::optional<std::uint64_t> bytes = size->Unsigned();
  if (!bytes || *bytes > kKeptMaxBytes) return std::nullopt;
  KeptFile f{*url, *name, *bytes, *sha, ""};
  if (type && !type->Is(JsonValue::Type::Null)) {
    if (!type->Is(JsonValue::Type::String)) return std::nullopt;
    f.type = CleanContentType(type->text);
    if (f.type.empty() && !type->text.empty()) return std::nullopt;
  }
  return f;
}

}  // namespace

bool IsKeepableAddress(std::string_view url) {
  if (url.size() > kKeptMaxAddress) return false;
  std::size_t scheme = StartsWithNoCase(url, "https://") ? 8 : StartsWithNoCase(url, "http://") ? 7 : 0;
  if (scheme == 0 || url.size() == scheme || url.find_first_of("/?#", scheme) == scheme) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

std::string KeptFileName(std::size_t index, std::string_view address) {
  std::string segment;
  for (char c : LastSegment(address)) segment += IsNameByte(c) ? c : '_';
  auto first = segment.find_first_not_of('.');
  segment = first == std::string::npos ? "" : segment.substr(first);
  if (IsDeviceName(segment)) segment = "_" + segment;
  if (segment.size() > kKeptMaxSegment) segment.resize(kKeptMaxSegment);
  while (!segment.empty() && segment.back() == '.') segment.pop_back();
  if (segment.empty()) segment = "file";
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%04zu-", index % 10000);
  return prefix + segment;
}

bool IsKeptFileName(std::string_view name) {
  if (name.size() < 6 || name[4] != '-' || !std::all_of(name.begin(), name.begin() + 4, IsDigit)) return false;
  return IsSoundSegment(name.substr(5));
}

std::optional<std::string> KeptStamp(std::string_view movieName) {
  if (movieName.size() < 14 || !std::all_of(movieName.begin(), movieName.begin() + 14, IsDigit))
    return std::nullopt;
  std::size_t end = 14;
  if (end < movieName.size() && movieName[end] == '-') {
    std::size_t digits = end + 1;
    while (digits < movieName.size() && IsDigit(movieName[digits])) ++digits;
    if (digits == end + 1 || digits - end - 1 > 6 || movieName[end + 1] == '0') return std::nullopt;
    end = digits;
  }
  if (end < movieName.size() && movieName[end] != '.') return std::nullopt;
  return std::string(movieName.substr(0, end));
}

bool IsKeptStamp(std::string_view stamp) {
  std::optional<std::string> s = KeptStamp(stamp);
  return s && *s == stamp;
}

std::string KeptMetadataName(std::string_view stamp) { return std::string(stamp) + ".json"; }
std::string KeptFolderName(std::string_view stamp) { return std::string(stamp) + ".files"; }

std::vector<std::string> KeptNamesOf(std::string_view movieName) {
  if (!IsBareFileName(movieName) || movieName == "swf.htm") return {};
  std::vector<std::string> names{std::string(movieName)};
  if (std::optional<std::string> stamp = KeptStamp(movieName)) {
    for (std::string name : {KeptFolderName(*stamp), KeptMetadataName(*stamp)})
      if (name != movieName) names.push_back(std::move(name));
  }
  return names;
}

KeptPlan PlanKeptFiles(std::string_view movieUrl, const std::vector<std::string>& recorded) {
  KeptPlan plan;
  std::set<std::string> seen{WithoutFragment(movieUrl)};
  for (const std::string& url : recorded) {
    if (!IsKeepableAddress(url)) continue;
    std::string key = WithoutFragment(url);
    if (!seen.insert(key).second) continue;
    if (plan.urls.size() == kKeptMaxFiles) {
      plan.tooMany = true;
      break;
    }
    plan.urls.push_back(std::move(key));
  }
  return plan;
}

bool HasMoreThanTheMovie(const KeptGame& game) {
  return !game.files.empty() || !game.flashVars.empty() || !game.base.empty() || !game.saves.empty();
}

std::string CleanContentType(std::string_view type) {
  std::string_view main = type.substr(0, type.find(';'));
  while (!main.empty() && main.back() == ' ') main.remove_suffix(1);
  auto slash = main.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == main.size()) return "";
  for (std::size_t i = 0; i < main.size(); ++i)
    if (i != slash && !IsTokenByte(main[i])) return "";
  std::string_view params = type.substr(main.size());
  for (char c : params) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) return "";
  }
  if (type.size() > 256) return "";
  return std::string(type);
}

std::string WriteKeptGame(const KeptGame& g) {
  std::string out = "{\n  \"version\": 1,\n";
  out += "  \"page\": " + JsonQuote(g.page) + ",\n";
  out += "  \"movie\": " + JsonQuote(g.movie) + ",\n";
  out += "  \"base\": " + JsonQuote(g.base) + ",\n";
  out += "  \"flashVars\": " + JsonQuote(g.flashVars) + ",\n";
  out += "  \"files\": [";
  for (std::size_t i = 0; i < g.files.size(); ++i) {
    const KeptFile& f = g.files[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"url\": " + JsonQuote(f.url) + ", \"name\": " + JsonQuote(f.name) +
           ", \"size\": " + std::to_string(f.size) + ", \"sha256\": " + JsonQuote(f.sha256) +
           ", \"type\": " + JsonQuote(f.type) + "}";
  }
  out += g.files.empty() ? "],\n" : "\n  ],\n";
  out += "  \"saves\": {";
  bool first = true;
  for (const auto& [key, value] : g.saves) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += JsonQuote(key) + ": " + JsonQuote(value);
  }
  out += g.saves.empty() ? "}\n}\n" : "\n  }\n}\n";
  return out;
}

std::string WritePlayedMetadata(JsonValue metadata, const std::map<std::string, std::string>& saves,
                                const std::map<std::string, std::string>& savesFrom) {
  auto object = [](const std::map<std::string, std::string>& members) {
    JsonValue o;
    o.type = JsonValue::Type::Object;
    for (const auto& [key, value] : members) {
      JsonValue v;
      v.type = JsonValue::Type::String;
      v.text = value;
      o.members.emplace_back(key, std::move(v));
    }
    return o;
  };
  std::erase_if(metadata.members, [](const auto& m) { return m.first == "saves" || m.first == "savesFrom"; });
  metadata.members.emplace_back("saves", object(saves));
  metadata.members.emplace_back("savesFrom", object(savesFrom));
  return WriteJson(metadata);
}

std::optional<KeptGame> ReadKeptGame(std::string_view json) {
  std::optional<JsonValue> root = ParseJson(json);
  return root ? ReadKeptGame(*root) : std::nullopt;
}

std::optional<KeptGame> ReadKeptGame(const JsonValue& metadata) {
  const JsonValue* root = &metadata;
  if (!root->Is(JsonValue::Type::Object)) return std::nullopt;
  const JsonValue* version = root->Member("version");
  if (!version || version->Unsigned() != std::optional<std::uint64_t>(1)) return std::nullopt;
  KeptGame g;
  g.page = StringOr(*root, "page");
  g.movie = StringOr(*root, "movie");
  g.base = StringOr(*root, "base");
  g.flashVars = StringOr(*root, "flashVars");
  if (const JsonValue* files = root->Member("files"); files && files->Is(JsonValue::Type::Array)) {
    std::set<std::string> names, urls;
    std::uint64_t total = 0;
    for (const JsonValue& item : files->items) {
      if (g.files.size() == kKeptMaxFiles) break;
      std::optional<KeptFile> f = FileEntry(item);
      if (!f || names.count(f->name) || urls.count(f->url) || f->size > kKeptMaxBytes - total) continue;
      names.insert(f->name);
      urls.insert(f->url);
      total += f->size;
      g.files.push_back(std::move(*f));
    }
  }
  if (const JsonValue* saves = root->Member("saves"); saves && saves->Is(JsonValue::Type::Object)) {
    for (const auto& [key, value] : saves->members)
      if (value.Is(JsonValue::Type::String)) g.saves.emplace(key, value.text);
  }
  return g;
}

std::string KeptFileType(const KeptGame& game, std::string_view name) {
  for (const KeptFile& f : game.files)
    if (f.name == name) return f.type;
  return "";
}
