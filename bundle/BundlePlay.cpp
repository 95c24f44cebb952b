/*
 * Translates between a bundle's content/ paths and the web addresses its movie sees, and writes
 * the player page's options as JSON. BundlePlayerOptions tells the page the addresses that
 * BundleMovieAddress and BundleBase work out; BundleFileFor takes an address the movie asks for
 * back to a content path. Nothing is stored between calls, so the two directions agree only when
 * given the same BundleInfo.
 */
#include "bundle/BundlePlay.h"

#include <json-glib/json-glib.h>

#include "bundle/GlibPtr.h"

namespace {

bool IsWebAddress(std::string_view s) { return BundleHostFolder(s).has_value(); }

std::string WithoutFragment(std::string_view s) { return std::string(s.substr(0, s.find('#'))); }

// The http://localhost/ form of a path of content/.
std::string LocalAddress(std::string_view path) {
  const std::string file = BundleFileUrl(path);  // file:///<each part escaped>
  return std::string(kBundleLocalOrigin) + file.substr(8);
}

// The path of a file:/// address inside content/, query and fragment aside.
std::optional<std::string> FilePath(std::string_view address) {
  BundleUrlCheck check = CheckBundleUrl(address);
  // CheckBundleUrl also accepts http(s) addresses, whose target has no path; they are turned away
  // here.
  if (!check.target || check.target->path.empty()) return std::nullopt;
  return check.target->path;
}

void Member(JsonBuilder* b, const char* name, const std::string& value) {
  json_builder_set_member_name(b, name);
  json_builder_add_string_value(b, value.c_str());
}

const char* Align(const std::string& a) {
  if (a == "top") return "t";
  if (a == "bottom") return "b";
  if (a == "left") return "l";
  if (a == "right") return "r";
  if (a == "top_left") return "tl";
  if (a == "top_right") return "tr";
  if (a == "bottom_left") return "bl";
  if (a == "bottom_right") return "br";
  return "";
}

const char* Scale(const std::string& s) {
  if (s == "exact_fit") return "exactFit";
  if (s == "no_border") return "noBorder";
  if (s == "no_scale") return "noScale";
  return "showAll";
}

bool HasWebSpoof(const BundleInfo& info) { return info.player.spoofUrl && IsWebAddress(*info.player.spoofUrl); }

}  // namespace

std::string BundleMovieAddress(const BundleInfo& info) {
  // A web spoof_url wins over the bundle's own url, even when the movie itself lies in content/.
  if (HasWebSpoof(info)) return WithoutFragment(*info.player.spoofUrl);
  const std::string url = WithoutFragment(info.url);
  if (IsWebAddress(url)) return url;
  // The url's query is the movie's own, as Ruffle gives it to the movie.
  const std::size_t query = url.find('?');
  return LocalAddress(info.target.path) + (query == std::string::npos ? "" : url.substr(query));
}

std::string BundleAddressOf(const BundleInfo& info, std::string_view path) {
  if (HasWebSpoof(info))
    if (std::optional<std::string> there = BundleAddressOfPath(*info.player.spoofUrl, path)) return *there;
  return LocalAddress(path);
}

std::string BundleBase(const BundleInfo& info) {
  if (!info.player.baseUrl) return "";
  const std::string& base = *info.player.baseUrl;
  if (IsWebAddress(base)) return base;
  // A file:/// folder (or file) of content/.
  const std::size_t end = base.find_first_of("?#");
  std::string path = base.substr(8, end == std::string::npos ? std::string::npos : end - 8);
  const bool folder = path.empty() || path.back() == '/';
  // The closing slash would leave an empty last part, which no bundle path may have; `folder`
  // remembers it so that the return below can put it back.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return std::string(kBundleLocalOrigin);
  // Decoded as the reader checked it, then placed as a file would be.
  std::optional<std::string> decoded = FilePath("file:///" + path);
  if (!decoded) return "";
  const std::string address = BundleAddressOf(info, *decoded);
  return folder ? address + "/" : address;
}

std::optional<std::string> BundleFileFor(const BundleInfo& info, std::string_view asked) {
  const std::string address = WithoutFragment(asked);
  if (address.size() > kBundleMaxAddress) return std::nullopt;
  // A file: address is settled here whatever the result, and is never tried against the web
  // origins below.
  if (g_ascii_strncasecmp(address.c_str(), "file:", 5) == 0) return FilePath(address);
  // The whole address is compared, query included, before the lookups by path, since a spoof_url
  // need not match the place of the movie's file. A movie with an http(s) url has no content path
  // and gives nothing.
  if (address == BundleMovieAddress(info)) {
    if (info.target.path.empty()) return std::nullopt;
    return info.target.path;
  }
  if (address.compare(0, kBundleLocalOrigin.size(), kBundleLocalOrigin) == 0)
    if (std::optional<std::string> path = FilePath("file:///" + address.substr(kBundleLocalOrigin.size()))) return path;
  // The first origin that yields a path wins: url, then spoof_url, then base_url.
  for (const std::optional<std::string>& origin :
       {std::optional<std::string>(info.url), info.player.spoofUrl, info.player.baseUrl}) {
    if (!origin || !IsWebAddress(*origin)) continue;
    BundlePlace place = BundlePathOfAddress(*origin, address);
    if (!place.path.empty()) return place.path;
  }
  return std::nullopt;
}

std::string BundlePlayerOptions(const BundleInfo& info, const std::map<std::string, std::string>& saves) {
  GObjectPtr<JsonBuilder> builder(json_builder_new());
  JsonBuilder* b = builder.get();
  json_builder_begin_object(b);
  Member(b, "name", info.name);
  Member(b, "url", BundleMovieAddress(info));
  json_builder_set_member_name(b, "fromContent");
  json_builder_add_boolean_value(b, !info.target.path.empty());
  json_builder_set_member_name(b, "network");
  json_builder_add_boolean_value(b, info.target.path.empty());

  const BundlePlayer& p = info.player;
  json_builder_set_member_name(b, "ruffle");
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "parameters");
  json_builder_begin_object(b);
  for (const auto& [key, value] : p.parameters) Member(b, key.c_str(), value);
  json_builder_end_object(b);
  if (std::string base = BundleBase(info); !base.empty()) Member(b, "base", base);
  if (p.quality) Member(b, "quality", *p.quality);
  if (p.align) Member(b, "salign", Align(*p.align));
  if (p.scaleMode) Member(b, "scale", Scale(*p.scaleMode));
  if (p.letterbox) Member(b, "letterbox", *p.letterbox);
  if (p.runtime) Member(b, "playerRuntime", *p.runtime == "air" ? "air" : "flashPlayer");
  // An option the bundle leaves unset is left out of the JSON, so false and unset stay apart.
  auto flag = [&](const char* name, const std::optional<bool>& v) {
    if (!v) return;
    json_builder_set_member_name(b, name);
    json_builder_add_boolean_value(b, *v);
  };
  flag("forceAlign", p.forceAlign);
  flag("forceScale", p.forceScaleMode);
  flag("upgradeToHttps", p.upgradeHttpToHttps);
  auto number = [&](const char* name, const std::optional<double>& v) {
    if (!v) return;
    json_builder_set_member_name(b, name);
    json_builder_add_double_value(b, *v);
  };
  number("frameRate", p.frameRate);
  number("maxExecutionDuration", p.scriptTimeout);
  if (p.version) {
    json_builder_set_member_name(b, "playerVersion");
    json_builder_add_int_value(b, *p.version);
  }
  json_builder_end_object(b);

  json_builder_set_member_name(b, "saves");
  json_builder_begin_object(b);
  for (const auto& [key, value] : saves) Member(b, key.c_str(), value);
  json_builder_end_object(b);
  json_builder_end_object(b);

  GObjectPtr<JsonGenerator> generator(json_generator_new());
  JsonNode* root = json_builder_get_root(b);
  json_generator_set_root(generator.get(), root);
  // get_root hands over a reference and the generator keeps a copy of its own, so the node is
  // released here.
  json_node_unref(root);
  GCharPtr text(json_generator_to_data(generator.get(), nullptr));
  return text.get();
}
