/*
 * Turns the text of a bundle into checked values and back: the TOML info, the url and paths it
 * names, flash vars and the JSON of saves. BundlePathFault decides which paths may stand and
 * ParseAddress which http(s) addresses, and the functions that map between the two build on both.
 * Faults in the info's [bundle] table or in the saves throw BundleRefused, path and url checks
 * return a reason as text, and a bad [player] field costs just a warning. BundlePathSet remembers
 * the names it accepted, so each answer depends on what was added before.
 */
#include "bundle/BundleFormat.h"

#include <glib.h>
#include <json-glib/json-glib.h>
#include <toml++/toml.h>

#include <cmath>
#include <memory>

#include "bundle/GlibPtr.h"

namespace {

// Parts of a path in a file:/// address that need no escape (RFC 3986 pchar).
constexpr const char* kPathAllowed = "!$&'()*+,;=:@";

// Takes an unsigned char because a signed one would put the bytes of multi-byte UTF-8, 0x80 and
// up, below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (IsControl(c)) return true;
  return false;
}

// Given a length, g_utf8_validate also refuses NUL bytes, so text that passes can be handed on as
// a C string without being cut.
bool ValidUtf8(std::string_view s) { return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr); }

// The parts are views into `s`, which must outlive them. There is one part more than separators:
// "a//b" gives "a", "" and "b", and empty text gives one empty part, so callers may use the first
// and last part unchecked.
std::vector<std::string_view> Split(std::string_view s, char by) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = s.find(by, start);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// One part of an address's path, decoded once; nothing when it holds an
// encoded '/' or NUL or a broken escape.
std::optional<std::string> DecodePart(std::string_view part) {
  // A view need not end in NUL, which the GLib call relies on, hence the copy.
  std::string raw(part);
  GCharPtr decoded(g_uri_unescape_segment(raw.c_str(), nullptr, "/"));
  if (!decoded) return std::nullopt;
  return std::string(decoded.get());
}

std::string EscapePart(std::string_view part) {
  std::string raw(part);
  GCharPtr escaped(g_uri_escape_string(raw.c_str(), kPathAllowed, FALSE));
  return escaped.get();
}

// Null for anything but an http(s) address with a host. The ENCODED flags keep path and query as
// written, so an encoded '/' can still be told from one that separates parts when the path is
// split later.
GUriPtr ParseAddress(std::string_view address) {
  if (address.size() > kBundleMaxAddress || !ValidUtf8(address)) return nullptr;
  for (unsigned char c : address)
    if (IsControl(c) || c == ' ') return nullptr;
  std::string text(address);
  GUriPtr uri(g_uri_parse(
      text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT),
      nullptr));
  if (!uri) return nullptr;
  std::string_view scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  if ((scheme != "http" && scheme != "https") || !host || !*host) return nullptr;
  return uri;
}

// The name of the folder that stands for an address's host, in one spelling for each host and
// port: Game.Test on port 8080 gives "game.test:8080", and on its scheme's own port just
// "game.test".
std::optional<std::string> HostFolderOf(GUri* uri) {
  std::string host = g_uri_get_host(uri);
  for (char& c : host) c = g_ascii_tolower(c);
  // GUri returns an IPv6 host without its brackets; they go back on so that its colons cannot be
  // mistaken for the one before a port.
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  std::string_view scheme = g_uri_get_scheme(uri);
  int port = g_uri_get_port(uri);
  // ParseAddress lets through no scheme but http and https, so everything else here is http. An
  // address without a port reports -1.
  int own = scheme == "https" ? 443 : 80;
  if (port >= 0 && port != own) host += ":" + std::to_string(port);
  // The result must serve as a single path part, so a slash in it or any fault of a path means
  // there is no folder for this host.
  if (host.find('/') != std::string::npos || !BundlePathFault(host).empty()) return std::nullopt;
  return host;
}

// The decoded parts of an encoded path that starts with '/'; a trailing
// empty part stays when `folder` allows one.
std::optional<std::vector<std::string>> DecodedParts(std::string_view path) {
  // The leading '/' is dropped before splitting, so "/a/b" gives "a" and "b". "/a/" gives "a" and
  // an empty part, by which a caller can tell a folder from a file.
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string> parts;
  for (std::string_view part : Split(path.substr(1), '/')) {
    auto decoded = DecodePart(part);
    if (!decoded) return std::nullopt;
    parts.push_back(std::move(*decoded));
  }
  return parts;
}

// Reverses Split by '/', empty parts included; no parts at all give empty text.
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// The bundle's name stays empty because the readers get only text. Being noreturn, it lets the
// lines after a check rely on what was checked.
[[noreturn]] void RefuseInfo(std::string reason) {
  throw BundleRefused({}, std::string(kBundleInfoName), std::move(reason));
}
[[noreturn]] void RefuseSaves(std::string reason) {
  throw BundleRefused({}, std::string(kBundleSavesName), std::move(reason));
}

// Names types for warnings and refusals, so the words must read well after "found" and "is a".
const char* TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "table";
    case toml::node_type::array:
      return "array";
    case toml::node_type::string:
      return "string";
    case toml::node_type::integer:
      return "integer";
    case toml::node_type::floating_point:
      return "float";
    case toml::node_type::boolean:
      return "boolean";
    case toml::node_type::date:
      return "date";
    case toml::node_type::time:
      return "time";
    case toml::node_type::date_time:
      return "date-time";
    default:
      return "nothing";
  }
}

// Reads [player] as Ruffle does: each field of its own type, a value of the
// wrong type or outside Ruffle's set left out with a warning of Ruffle's
// form.
class PlayerReader {
 public:
  // Keeps references to both arguments, so the table and the list of warnings must outlive the
  // reader.
  PlayerReader(const toml::table& table, std::vector<std::string>& warnings) : table_(table), warnings_(warnings) {}

  BundlePlayer Read() {
    BundlePlayer p;
    // Walks the fields that are there instead of asking for known ones, so that unknown names can
    // be reported. A field that is missing or refused leaves its member unset.
    for (auto&& [key, node] : table_) {
      const std::string name(key.str());
      if (name == "parameters") {
        Parameters(node, p);
      } else if (name == "base_url") {
        p.baseUrl = Address(name, node, true);
      } else if (name == "spoof_url") {
        p.spoofUrl = Address(name, node, false);
      } else if (name == "quality") {
        // Quality alone is matched without regard to case; the other sets must be spelled exactly.
        p.quality =
            OneOf(name, node, {"low", "medium", "high", "best", "8x8", "8x8linear", "16x16", "16x16linear"}, true);
      } else if (name == "align") {
        p.align =
            OneOf(name, node,
                  {"bottom", "bottom_left", "bottom_right", "left", "right", "top", "top_left", "top_right", "center"},
                  false);
      } else if (name == "scale_mode") {
        p.scaleMode = OneOf(name, node, {"exact_fit", "no_border", "no_scale", "show_all"}, false);
      } else if (name == "load_behavior") {
        p.loadBehavior = OneOf(name, node, {"streaming", "delayed", "blocking"}, false);
      } else if (name == "letterbox") {
        p.letterbox = OneOf(name, node, {"off", "fullscreen", "on"}, false);
      } else if (name == "runtime") {
        p.runtime = OneOf(name, node, {"flash_player", "air"}, false);
      } else if (name == "force_align") {
        p.forceAlign = Bool(name, node);
      } else if (name == "force_scale_mode") {
        p.forceScaleMode = Bool(name, node);
      } else if (name == "upgrade_http_to_https") {
        p.upgradeHttpToHttps = Bool(name, node);
      } else if (name == "mock_external_interface") {
        p.mockExternalInterface = Bool(name, node);
      } else if (name == "script_timeout") {
        // A timeout of 0 is accepted, while a frame rate has to be above 0.
        p.scriptTimeout = Number(name, node, false);
      } else if (name == "frame_rate") {
        p.frameRate = Number(name, node, true);
      } else if (name == "version") {
        p.version = Version(name, node);
      } else {
        warnings_.push_back("Unknown field player." + BundleShown(name) + " ignored");
      }
    }
    return p;
  }

 private:
  // Gives, for instance, "Invalid player.align: expected string but found integer". The name can
  // come from the bundle, so it goes through BundleShown.
  void WrongType(const std::string& name, const char* expected, const toml::node& node) {
    warnings_.push_back("Invalid player." + BundleShown(name) + ": expected " + expected + " but found " +
                        TypeName(node));
  }
  void Unsupported(const std::string& name, std::string_view value) {
    warnings_.push_back("Invalid player." + BundleShown(name) + ": unsupported value \"" + BundleShown(value) + "\"");
  }

  void Parameters(const toml::node& node, BundlePlayer& p) {
    const toml::table* table = node.as_table();
    if (!table) return WrongType("parameters", "table", node);
    for (auto&& [key, value] : *table) {
      const std::string name(key.str());
      // The prefix makes a warning name the full field, as in player.parameters.<name>.
      const std::string path = "parameters." + name;
      if (!value.is_string()) {
        WrongType(path, "string", value);
        continue;
      }
      const std::string& text = value.as_string()->get();
      if (name.find('\0') != std::string::npos || text.find('\0') != std::string::npos || !ValidUtf8(name) ||
          !ValidUtf8(text)) {
        Unsupported(path, text);
        continue;
      }
      p.parameters.emplace_back(name, text);
    }
  }

  std::optional<std::string> String(const std::string& name, const toml::node& node) {
    if (!node.is_string()) {
      WrongType(name, "string", node);
      return std::nullopt;
    }
    return node.as_string()->get();
  }

  // Returns the spelling from the set, so "HIGH" becomes "high" where case is ignored, while a
  // warning quotes the value as the bundle wrote it.
  std::optional<std::string> OneOf(const std::string& name, const toml::node& node,
                                   std::initializer_list<std::string_view> values, bool anyCase) {
    auto s = String(name, node);
    if (!s) return std::nullopt;
    std::string v = *s;
    if (anyCase)
      for (char& c : v) c = g_ascii_tolower(c);
    for (std::string_view allowed : values)
      if (v == allowed) return v;
    Unsupported(name, *s);
    return std::nullopt;
  }

  // An http(s) address with a host; for a base also a file:/// folder or
  // file inside content/.
  std::optional<std::string> Address(const std::string& name, const toml::node& node, bool base) {
    auto s = String(name, node);
    if (!s) return std::nullopt;
    // The address is kept as written; parsing serves only as the check.
    if (ParseAddress(*s)) return s;
    // The length is tested again because an overlong address also fails ParseAddress and would
    // otherwise get through here.
    if (base && s->size() <= kBundleMaxAddress && g_ascii_strncasecmp(s->c_str(), "file:///", 8) == 0) {
      std::string path =
          s->substr(8, s->find_first_of("?#") == std::string::npos ? std::string::npos : s->find_first_of("?#") - 8);
      // A base may be a folder, and its closing slash would otherwise count as an empty part,
      // which IsBundlePath refuses.
      if (!path.empty() && path.back() == '/') path.pop_back();
      bool ok = true;
      std::vector<std::string> parts;
      if (!path.empty())
        for (std::string_view part : Split(path, '/')) {
          auto decoded = DecodePart(part);
          if (!decoded) {
            ok = false;
            break;
          }
          parts.push_back(std::move(*decoded));
        }
      // No parts means the address names content/ itself, which is allowed for a base though an
      // empty path is no bundle path.
      if (ok && (parts.empty() || IsBundlePath(Join(parts)))) return s;
    }
    Unsupported(name, *s);
    return std::nullopt;
  }

  std::optional<bool> Bool(const std::string& name, const toml::node& node) {
    if (!node.is_boolean()) {
      WrongType(name, "boolean", node);
      return std::nullopt;
    }
    return node.as_boolean()->get();
  }

  std::optional<double> Number(const std::string& name, const toml::node& node, bool positive) {
    double v;
    if (node.is_integer()) {
      v = static_cast<double>(node.as_integer()->get());
    } else if (node.is_floating_point()) {
      v = node.as_floating_point()->get();
    } else {
      WrongType(name, "float or integer", node);
      return std::nullopt;
    }
    // TOML has inf and nan as floats, so a value of the right type can still be unusable.
    if (!std::isfinite(v) || v < 0 || (positive && v == 0)) {
      Unsupported(name, std::to_string(v));
      return std::nullopt;
    }
    return v;
  }

  std::optional<int> Version(const std::string& name, const toml::node& node) {
    if (!node.is_integer()) {
      WrongType(name, "integer", node);
      return std::nullopt;
    }
    std::int64_t v = node.as_integer()->get();
    // Ruffle keeps a byte of it.
    if (v < 1 || v > 255) {
      Unsupported(name, std::to_string(v));
      return std::nullopt;
    }
    // The range check came first, on the 64-bit value, so the cast loses nothing.
    return static_cast<int>(v);
  }

  const toml::table& table_;
  std::vector<std::string>& warnings_;
};

// Decodes form text and cannot fail: '+' becomes a space, "%41" becomes "A", and a broken escape
// such as "%4" or "%zz" stays as it is. The result may be any bytes, so the caller has to check
// it.
std::string FormDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && g_ascii_isxdigit(s[i + 1]) && g_ascii_isxdigit(s[i + 2])) {
      out += static_cast<char>(g_ascii_xdigit_value(s[i + 1]) * 16 + g_ascii_xdigit_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A space becomes "%20" and a '+' becomes "%2B", so FormDecode gives back exactly the bytes that
// went in.
std::string FormEncode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (g_ascii_isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first: 0x2B gives hex[2] and hex[11], which is "2B".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The deepest nesting of arrays and objects in JSON text, strings skipped.
std::size_t JsonDepth(std::string_view text) {
  // A rough scan, not a check of the syntax: {"saves":{"a":"["}} counts 2, since the bracket
  // inside the string is skipped, and a closer without an opener is ignored.
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Steps over the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

// The message reads "bundle: entry: reason" with empty parts left out. The base class is
// initialised before the members, so it reads the arguments before they are moved from.
BundleRefused::BundleRefused(std::string bundle, std::string entry, std::string reason)
    : std::runtime_error((bundle.empty() ? std::string() : bundle + ": ") +
                         (entry.empty() ? std::string() : entry + ": ") + reason),
      bundle_(std::move(bundle)),
      entry_(std::move(entry)),
      reason_(std::move(reason)) {}

// Makes text from a bundle fit for a message: broken UTF-8 is repaired, ASCII control characters
// become '?' so that a line break cannot split the message, and long text is cut. It counts
// characters, not bytes, so none is cut in the middle.
std::string BundleShown(std::string_view s) {
  constexpr std::size_t kShown = 200;
  GCharPtr valid(g_utf8_make_valid(s.data(), static_cast<gssize>(s.size())));
  std::string out;
  std::size_t chars = 0;
  for (const char* p = valid.get(); *p && chars < kShown; p = g_utf8_next_char(p), ++chars) {
    if (IsControl(static_cast<unsigned char>(*p)))
      out += '?';
    else
      out.append(p, g_utf8_next_char(p) - p);
  }
  if (chars == kShown) out += "…";
  return out;
}

// Empty when the path may stand, otherwise a phrase that callers put after a subject or after
// "it", so each has to start with a verb. The limits are written out in the phrases and must be
// changed together with the constants.
std::string BundlePathFault(std::string_view path) {
  if (path.empty()) return "has an empty name";
  if (!ValidUtf8(path)) return "has a name that is not valid UTF-8";
  if (path.size() > kBundleMaxPath) return "has a name longer than 1,024 bytes";
  if (path.front() == '/') return "is an absolute path";
  std::vector<std::string_view> parts = Split(path, '/');
  // Looked for before the other faults, so that a path that leads out is reported as such whatever
  // else is wrong with it.
  for (std::string_view part : parts)
    if (part == "..") return "leads out of its folder (a \"..\" part)";
  for (unsigned char c : path) {
    if (IsControl(c)) return "has a control character in its name";
    if (c == '\\') return "has a backslash in its name";
  }
  // A drive letter, as in "C:/a.swf", makes a path absolute on Windows.
  if (parts[0].size() == 2 && g_ascii_isalpha(parts[0][0]) && parts[0][1] == ':') return "is an absolute path";
  for (std::string_view part : parts) {
    // Covers "a//b" and also a trailing slash, so a folder's path has to be given without one.
    if (part.empty()) return "has an empty part in its name";
    if (part == ".") return "has a \".\" part in its name";
    if (part.size() > kBundleMaxSegment) return "has a part longer than 255 bytes";
  }
  // The last part counts too, so a file directly in content/ has a depth of 1.
  if (parts.size() > kBundleMaxDepth) return "lies more than 32 folders deep";
  return {};
}

bool IsBundlePath(std::string_view path) { return BundlePathFault(path).empty(); }

// A key for comparison, not a path to open: "Game.SWF" and "game.swf" share one, as do names that
// differ only in a Unicode form NFKC evens out. Text that cannot be normalised is its own key and
// so matches just itself.
std::string BundlePathKey(std::string_view path) {
  if (!ValidUtf8(path)) return std::string(path);
  GCharPtr normal(g_utf8_normalize(path.data(), static_cast<gssize>(path.size()), G_NORMALIZE_NFKC));
  if (!normal) return std::string(path);
  GCharPtr folded(g_utf8_casefold(normal.get(), -1));
  return folded.get();
}

std::string BundlePathSet::AddFile(std::string_view path) { return Add(path, false); }
std::string BundlePathSet::AddFolder(std::string_view path) { return Add(path, true); }

// Returns a reason, or empty text when the path was added. New names gather in `added` and enter
// keys_ after the whole path has passed, so a refused path leaves the set as it was.
std::string BundlePathSet::Add(std::string_view path, bool folder) {
  // Each folder it lies in must be no file; itself no file or folder that is
  // there already, but a folder may be named twice; nothing may differ from
  // what is there only in case or Unicode form.
  std::vector<std::pair<std::string, Seen>> added;
  std::size_t slash = 0;
  for (;;) {
    // For "a/b/c.swf" the prefixes are "a", "a/b" and "a/b/c.swf"; all but the last are folders,
    // even if nobody named them.
    slash = path.find('/', slash);
    const bool last = slash == std::string_view::npos;
    const std::string_view prefix = last ? path : path.substr(0, slash);
    const bool isFolder = last ? folder : true;
    std::string key = BundlePathKey(prefix);
    if (auto it = keys_.find(key); it != keys_.end()) {
      const Seen& seen = it->second;
      // The key matched, so a different spelling means a clash: after "a/x", the path "A/y" is
      // refused because of its folder.
      if (seen.raw != prefix)
        return (last ? std::string() : "its folder " + BundleShown(prefix) + " ") + "differs only in case from " +
               BundleShown(seen.raw);
      if (!seen.folder) return last ? "appears twice" : "lies inside " + BundleShown(seen.raw) + ", which is a file";
      if (!isFolder) return "is a file where a folder of that name is";
    }
    added.emplace_back(std::move(key), Seen{isFolder, std::string(prefix)});
    if (last) break;
    ++slash;
  }
  // Folders that are there already are in `added` as well; emplace leaves their entries unchanged.
  for (auto& [key, seen] : added) keys_.emplace(std::move(key), std::move(seen));
  return {};
}

std::string BundleFileUrl(std::string_view path) {
  std::string url = "file:///";
  bool first = true;
  for (std::string_view part : Split(path, '/')) {
    if (!first) url += '/';
    first = false;
    url += EscapePart(part);
  }
  return url;
}

// Sets either `fault` or `target`, so callers can test one of them. Each fault starts with "url",
// which ParseBundleInfo relies on when it puts "bundle." in front.
BundleUrlCheck CheckBundleUrl(std::string_view url) {
  BundleUrlCheck check;
  auto fault = [&](std::string reason) {
    check.fault = std::move(reason);
    return check;
  };
  if (url.size() > kBundleMaxAddress) return fault("url is longer than 2,048 characters");
  if (!ValidUtf8(url)) return fault("url is not valid UTF-8");
  for (unsigned char c : url)
    if (IsControl(c) || c == ' ') return fault("url holds a space or a control character");
  std::size_t colon = url.find(':');
  // The scheme is read by hand, so that one Orvix does not open gets a reason of its own. It needs
  // a letter first, then letters, digits, '+', '-' or '.'.
  bool schemed = colon != std::string_view::npos && colon > 0 && g_ascii_isalpha(url[0]);
  for (std::size_t i = 0; schemed && i < colon; ++i)
    if (!g_ascii_isalnum(url[i]) && url[i] != '+' && url[i] != '-' && url[i] != '.') schemed = false;
  if (!schemed) return fault("url is not an absolute address");
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = g_ascii_tolower(c);
  if (scheme == "file") {
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 3) != "///") return fault("url is a file: address that is not of the form file:///<path>");
    rest = rest.substr(3);
    // A query or fragment is no part of the file's name, so the target goes without it, while the
    // info keeps the url in full.
    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    if (path.empty()) return fault("url names no file inside content/");
    std::vector<std::string> parts;
    for (std::string_view part : Split(path, '/')) {
      auto decoded = DecodePart(part);
      if (!decoded)
        return fault("url has a part that cannot be a file name (an encoded '/' or NUL, or a broken escape)");
      parts.push_back(std::move(*decoded));
    }
    std::string joined = Join(parts);
    // Checked after decoding, because "%2E%2E/x" becomes "../x" only then.
    if (std::string why = BundlePathFault(joined); !why.empty())
      return fault("url names no file inside content/: its path " + why);
    check.target = BundleTarget{joined, {}};
    return check;
  }
  if (scheme == "http" || scheme == "https") {
    if (!ParseAddress(url)) return fault("url is not a sound http(s) address with a host");
    check.target = BundleTarget{{}, std::string(url)};
    return check;
  }
  return fault("url uses the scheme " + BundleShown(scheme) +
               ":, which Orvix does not open (a bundle's url is file:///<path in content/> or http(s))");
}

BundleInfo ParseBundleInfo(std::string_view text) {
  // Size and encoding come before parsing, so the parser sees just text within the limit that is
  // valid UTF-8.
  if (text.size() > kBundleMaxInfoBytes) RefuseInfo("is larger than 1 MiB");
  if (!ValidUtf8(text)) RefuseInfo("is not valid UTF-8");
  toml::table doc;
  try {
    doc = toml::parse(text, kBundleInfoName);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    RefuseInfo("is not valid TOML (line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " +
               BundleShown(e.description()) + ")");
  }
  BundleInfo info;
  // as_table gives null both for a missing entry and for one of another type, so one reason covers
  // both.
  const toml::table* bundle = doc["bundle"].as_table();
  if (!bundle) RefuseInfo("has no [bundle] table");
  const toml::node* name = bundle->get("name");
  if (!name) RefuseInfo("has no bundle.name");
  if (!name->is_string()) RefuseInfo(std::string("bundle.name is a ") + TypeName(*name) + ", not a string");
  info.name = name->as_string()->get();
  // An escape in the TOML string can produce a control character that the raw text did not show.
  if (HasControl(info.name)) RefuseInfo("bundle.name holds a control character");
  if (!ValidUtf8(info.name)) RefuseInfo("bundle.name is not valid UTF-8");
  if (info.name.size() > kBundleMaxName) RefuseInfo("bundle.name is longer than 1,024 bytes");
  // Nothing but spaces counts as empty too.
  if (info.name.find_first_not_of(' ') == std::string::npos) RefuseInfo("bundle.name is empty");
  const toml::node* url = bundle->get("url");
  if (!url) RefuseInfo("has no bundle.url");
  if (!url->is_string()) RefuseInfo(std::string("bundle.url is a ") + TypeName(*url) + ", not a string");
  info.url = url->as_string()->get();
  BundleUrlCheck check = CheckBundleUrl(info.url);
  if (!check.target) RefuseInfo("bundle." + check.fault);
  info.target = *check.target;
  for (auto&& [key, node] : *bundle) {
    (void)node;
    if (key.str() != "name" && key.str() != "url")
      info.warnings.push_back("Unknown field bundle." + BundleShown(key.str()) + " ignored");
  }
  for (auto&& [key, node] : doc) {
    if (key.str() == "bundle") continue;
    if (key.str() != "player") {
      info.warnings.push_back("Unknown field " + BundleShown(key.str()) + " ignored");
    } else if (const toml::table* player = node.as_table()) {
      // The reader appends to the same list, so its warnings stand among those for unknown fields.
      info.player = PlayerReader(*player, info.warnings).Read();
    } else {
      info.warnings.push_back(std::string("Invalid player: expected table but found ") + TypeName(node));
    }
  }
  return info;
}

// Order and repeated names are kept: "a=1&&b=x=y&c" gives a with "1", b with "x=y" and c with an
// empty value. The empty item between the two '&' is dropped without being reported.
FlashVarsParse ParseFlashVars(std::string_view flashVars) {
  FlashVarsParse out;
  for (std::string_view item : Split(flashVars, '&')) {
    if (item.empty()) continue;
    std::size_t eq = item.find('=');
    std::string key = FormDecode(item.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : FormDecode(item.substr(eq + 1));
    // A refused item is passed on undecoded, so a caller can show what was written.
    if (!ValidUtf8(key) || !ValidUtf8(value) || key.find('\0') != std::string::npos ||
        value.find('\0') != std::string::npos)
      out.refused.emplace_back(item);
    else
      out.pairs.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

// Writes "=" even for an empty value, so "c" comes back as "c=". An '&' or '=' inside a name or
// value is encoded and cannot be taken for a separator.
std::string FormatFlashVars(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += FormEncode(key) + "=" + FormEncode(value);
  }
  return out;
}

std::optional<std::string> BundleHostFolder(std::string_view address) {
  GUriPtr uri = ParseAddress(address);
  if (!uri) return std::nullopt;
  return HostFolderOf(uri.get());
}

// With the movie on game.test, an address there with the path /a%20b/c.swf gives "game.test/a
// b/c.swf". Either `path` or `fault` is set. BundleAddressOfPath goes the other way.
BundlePlace BundlePathOfAddress(std::string_view movieAddress, std::string_view address) {
  BundlePlace place;
  GUriPtr movie = ParseAddress(movieAddress);
  GUriPtr uri = ParseAddress(address);
  if (!movie) {
    place.fault = "the movie's address is not an http or https address";
    return place;
  }
  if (!uri) {
    place.fault = "is not an http or https address";
    return place;
  }
  auto own = HostFolderOf(movie.get());
  auto host = HostFolderOf(uri.get());
  // The scheme is compared separately because the folder name leaves it out: http and https on
  // their own ports give the same folder, and the way back always takes the movie's scheme.
  if (!own || !host || *own != *host ||
      std::string_view(g_uri_get_scheme(movie.get())) != g_uri_get_scheme(uri.get())) {
    place.fault = "lies on another host than the movie, which no address under content/ stands for";
    return place;
  }
  // A bare '?' with nothing after it passes, as it asks for nothing different.
  if (const char* query = g_uri_get_query(uri.get()); query && *query) {
    place.fault = "has a query (?…), which a file's path under content/ cannot hold";
    return place;
  }
  auto parts = DecodedParts(g_uri_get_path(uri.get()));
  if (!parts) {
    const char* path = g_uri_get_path(uri.get());
    // DecodedParts also gives nothing for an empty path, which is an address that ends with its
    // host, so that case gets its own reason.
    place.fault = *path ? "has a part that cannot be a file name (an encoded '/' or NUL, or a broken escape)"
                        : "names a folder, not a file";
    return place;
  }
  if (parts->back().empty()) {
    place.fault = "names a folder, not a file";
    return place;
  }
  std::string path = *host + "/" + Join(*parts);
  // The host's folder adds to the length and depth, so the joined path is what has to pass.
  if (std::string why = BundlePathFault(path); !why.empty()) {
    place.fault = "cannot be a path under content/: it " + why;
    return place;
  }
  place.path = std::move(path);
  return place;
}

std::optional<std::string> BundleAddressOfPath(std::string_view movieAddress, std::string_view path) {
  GUriPtr movie = ParseAddress(movieAddress);
  if (!movie || !IsBundlePath(path)) return std::nullopt;
  auto own = HostFolderOf(movie.get());
  // The length test comes first, so that the index after the host is inside the path and at least
  // one character follows the slash. The slash test keeps "game.test2/a" from passing for the host
  // game.test.
  if (!own || path.size() <= own->size() + 1 || path.substr(0, own->size()) != *own || path[own->size()] != '/')
    return std::nullopt;
  // The folder's name already holds any port and brackets, so it can stand in the address as it
  // is.
  std::string address = std::string(g_uri_get_scheme(movie.get())) + "://" + *own;
  for (std::string_view part : Split(path.substr(own->size() + 1), '/')) address += "/" + EscapePart(part);
  return address;
}

// The map is sorted, so equal saves give equal text. Keys and values are passed as C strings and
// must hold no NUL.
std::string WriteBundleSaves(const std::map<std::string, std::string>& saves) {
  GObjectPtr<JsonBuilder> builder(json_builder_new());
  json_builder_begin_object(builder.get());
  json_builder_set_member_name(builder.get(), "version");
  json_builder_add_int_value(builder.get(), 1);
  json_builder_set_member_name(builder.get(), "saves");
  json_builder_begin_object(builder.get());
  for (const auto& [key, value] : saves) {
    json_builder_set_member_name(builder.get(), key.c_str());
    json_builder_add_string_value(builder.get(), value.c_str());
  }
  json_builder_end_object(builder.get());
  json_builder_end_object(builder.get());
  GObjectPtr<JsonGenerator> generator(json_generator_new());
  json_generator_set_pretty(generator.get(), TRUE);
  JsonNode* root = json_builder_get_root(builder.get());
  json_generator_set_root(generator.get(), root);
  // The builder hands over its own reference to the root and the generator keeps a copy, so this
  // one has to be released here.
  json_node_unref(root);
  gsize length = 0;
  GCharPtr text(json_generator_to_data(generator.get(), &length));
  return std::string(text.get(), length) + "\n";
}

std::map<std::string, std::string> ReadBundleSaves(std::string_view json) {
  if (json.size() > kBundleMaxSavesBytes) RefuseSaves("is larger than 64 MiB");
  if (!ValidUtf8(json)) RefuseSaves("is not valid UTF-8");
  // The parser recurses on nesting, and NUL would cut its strings short.
  if (JsonDepth(json) > 2) RefuseSaves("is not Orvix's file of saves (nested too deeply)");
  if (json.find("\\u0000") != std::string_view::npos) RefuseSaves("holds a NUL character");
  GObjectPtr<JsonParser> parser(json_parser_new());
  GError* error = nullptr;
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()), &error)) {
    // The message is copied before the error is freed, and the error is freed before RefuseSaves
    // throws, as nothing after that would run.
    std::string message = error ? BundleShown(error->message) : "";
    g_clear_error(&error);
    RefuseSaves("is not JSON (" + message + ")");
  }
  // The root and all that is reached from it belong to the parser and are not released here; for
  // empty text it is null.
  JsonNode* root = json_parser_get_root(parser.get());
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) RefuseSaves("is not Orvix's file of saves (not a JSON object)");
  JsonObject* object = json_node_get_object(root);
  JsonNode* version = json_object_get_member(object, "version");
  // The type is tested before the number is read, so 1.0 or "1" is not taken for version 1.
  if (!version || !JSON_NODE_HOLDS_VALUE(version) || json_node_get_value_type(version) != G_TYPE_INT64 ||
      json_node_get_int(version) != 1)
    RefuseSaves("is not of version 1");
  JsonNode* savesNode = json_object_get_member(object, "saves");
  if (!savesNode || !JSON_NODE_HOLDS_OBJECT(savesNode)) RefuseSaves("has no object of saves");
  JsonObject* saves = json_node_get_object(savesNode);
  std::map<std::string, std::string> out;
  std::size_t bytes = 0;
  GList* members = json_object_get_members(saves);
  // The list has to be freed but not the names in it, which belong to the object; the owner also
  // frees it when a refusal below throws.
  std::unique_ptr<GList, decltype(&g_list_free)> own(members, &g_list_free);
  for (GList* m = members; m; m = m->next) {
    const char* key = static_cast<const char*>(m->data);
    JsonNode* value = json_object_get_member(saves, key);
    // A JSON null is not a value node, so it is refused like a number.
    if (!JSON_NODE_HOLDS_VALUE(value) || json_node_get_value_type(value) != G_TYPE_STRING)
      RefuseSaves("the save " + BundleShown(key) + " is not a string");
    std::string text = json_node_get_string(value);
    bytes += std::string_view(key).size() + text.size();
    // Tested before adding, so a file with exactly the allowed number passes and the next save is
    // refused. The byte total above counts names as well as values.
    if (out.size() == kBundleMaxSaves) RefuseSaves("holds more than 1,000 saves");
    if (bytes > kBundleMaxSavesText) RefuseSaves("holds more than 8 MiB of saves");
    out.emplace(key, std::move(text));
  }
  return out;
}
