/*
 * Holds the rules for what is kept beside a downloaded movie: names, addresses, limits and
 * metadata. Names derive from the movie's stamp, and KeptFileName makes file names in the form
 * that the reader later tests with IsKeptFileName. Reading goes through StrictJson, then json-glib
 * with FirstMembers attached, to a KeptMetadataTree, from which ReadKeptGame takes the fields,
 * dropping unsound file entries instead of failing. Writing goes two ways: WriteKeptGame builds
 * the metadata from a KeptGame, while WritePlayedMetadata replaces the saves in a tree read before
 * and carries its other members over.
 */
#include "library/KeptGame.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include <json-glib/json-glib.h>

#include "library/LibraryRules.h"
#include "platform/SchemePaths.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '_' || c == '-';
}

// Names that Windows gives to devices, whatever follows their first dot.
bool IsDeviceName(std::string_view segment) {
  // Letter case and extensions do not matter: "con.txt" has the stem CON and "Com1.swf" the stem
  // COM1, so both match. "com10" does not, its stem having five characters.
  std::string stem(segment.substr(0, segment.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(kPlain.begin(), kPlain.end(), stem) != kPlain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' &&
         stem[3] <= '9';
}

// The last segment of an address's path, decoded once where it can be.
std::string LastSegment(std::string_view address) {
  std::optional<UriParts> parts = SplitUri(address);
  if (!parts || parts->path.empty()) return "";  // only a host
  // The path is split before decoding, so an encoded slash cannot move the start of the segment;
  // once decoded it is one more byte that KeptFileName turns into '_'.
  const std::string segment = parts->path.substr(parts->path.rfind('/') + 1);
  if (std::optional<std::string> decoded = PercentDecodeOnce(segment)) return *decoded;
  return segment;
}

bool IsSoundSegment(std::string_view s) {
  // A leading dot would hide the file and also make "." and ".." possible; a trailing dot is
  // dropped by Windows, so the name on disk would differ from the one listed.
  if (s.empty() || s.size() > kKeptMaxSegment || s.front() == '.' || s.back() == '.') return false;
  if (!std::all_of(s.begin(), s.end(), IsNameByte)) return false;
  return !IsDeviceName(s);
}

// For the two halves of a content type. Stricter than an HTTP token, which would also allow % ' *
// ` | and ~.
bool IsTokenByte(char c) {
  return IsNameByte(c) || c == '!' || c == '#' || c == '$' || c == '&' || c == '^' || c == '+';
}

// Lower-case digits only: a digest written in capitals is refused, which in FileEntry drops the
// whole entry.
bool IsHex64(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f');
         });
}

std::string WithoutFragment(std::string_view url) { return std::string(url.substr(0, url.find('#'))); }

// A JSON object or array inside more than this many others is refused before
// json-glib sees it: its parser recurses once per level, so a hostile file
// could exhaust the stack.
constexpr int kMaxJsonDepth = 32;

// What may follow a literal or a number. Without this test "truex" or "012" would pass as a sound
// token with something else behind it.
bool IsJsonEnd(std::string_view s, std::size_t i) {
  return i == s.size() || std::string_view(" \t\n\r,]}").find(s[i]) != std::string_view::npos;
}

// json-glib 1.6 reads more than JSON: quotes of either kind, comments, octal
// and hexadecimal numbers, control characters and unknown escapes inside
// strings. The metadata is strict JSON, so the form of each token and the
// depth are checked here; json-glib checks the structure, the UTF-8 and the
// surrogate pairs. U+0000, which json-glib's strings cannot hold, becomes
// U+FFFD. Nothing for text that is not strict JSON.
std::optional<std::string> StrictJson(std::string_view s) {
  std::string out;
  // Everything before this index is already in out. Text is copied only when an escape has to be
  // replaced, and the rest is appended at the end.
  std::size_t copied = 0;
  int depth = 0;
  // Moves the caller's index past the digits and tells whether there was at least one.
  auto digits = [&](std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i > start;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '{' || c == '[') {
      // Tests the depth before counting this bracket, so one inside 32 others passes and one
      // inside 33 is refused. Surplus closing brackets merely make the count negative here;
      // json-glib refuses them.
      if (depth++ > kMaxJsonDepth) return std::nullopt;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',' || c == ':') {
      ++i;
    } else if (c == '"') {
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and be taken
        // for control characters.
        if (static_cast<unsigned char>(s[i]) < 0x20) return std::nullopt;
        if (s[i] != '\\') continue;
        if (++i == s.size()) return std::nullopt;
        if (s[i] != 'u') {
          if (std::string_view("\"\\/bfnrt").find(s[i]) == std::string_view::npos) return std::nullopt;
          continue;
        }
        // i stands on the u, so five characters must remain, the u and its four digits; the length
        // is tested first to keep the iterators inside the text.
        if (s.size() - i < 5 || !std::all_of(s.begin() + i + 1, s.begin() + i + 5,
                                             [](unsigned char h) { return std::isxdigit(h); }))
          return std::nullopt;
        if (s.substr(i + 1, 4) == "0000") {
          out.append(s.substr(copied, i - 1 - copied)).append("\\ufffd");
          copied = i + 5;
        }
        i += 4;
      }
      if (i == s.size()) return std::nullopt;
      ++i;
    } else if (c == 't' || c == 'f' || c == 'n') {
      const std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
      if (s.substr(i, word.size()) != word || !IsJsonEnd(s, i + word.size())) return std::nullopt;
      i += word.size();
    } else if (c == '-' || IsDigit(c)) {
      if (c == '-') ++i;
      if (i < s.size() && s[i] == '0')
        ++i;
      else if (!digits(i))
        return std::nullopt;
      if (i < s.size() && s[i] == '.' && !digits(++i)) return std::nullopt;
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits(i)) return std::nullopt;
      }
      if (!IsJsonEnd(s, i)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return out.append(s.substr(copied));
}

struct ParserUnref {
  void operator()(JsonParser* p) const { g_object_unref(p); }
};

// json-glib keeps the last of the members of one name; the metadata has
// always meant the first. Holds the first of each and puts it back.
class FirstMembers {
 public:
  // Must be attached before the parser loads its text, as the signal comes once for each member
  // while parsing. The parser keeps a bare pointer to this object, so it must not parse again
  // after this object is gone.
  explicit FirstMembers(JsonParser* parser) {
    g_signal_connect(parser, "object-member", G_CALLBACK(&FirstMembers::Member), this);
  }
  ~FirstMembers() {
    // Gives back the references taken in Member. Nodes that belong to the resulting tree live on
    // through the references their objects hold.
    for (auto& [key, node] : first_) json_node_unref(node);
  }
  FirstMembers(const FirstMembers&) = delete;
  FirstMembers& operator=(const FirstMembers&) = delete;
  bool failed() const { return failed_; }

 private:
  // Called from C: nothing may be thrown through it.
  static void Member(JsonParser*, JsonObject* object, const gchar* name, gpointer data) noexcept {
    auto& self = *static_cast<FirstMembers*>(data);
    try {
      // The signal arrives after the member was stored, so a repeated name has by then replaced
      // the earlier node. The reference held here kept that node alive; setting it again takes
      // over a reference, hence the extra json_node_ref.
      auto [it, added] = self.first_.try_emplace({object, name}, nullptr);
      if (added)
        it->second = json_node_ref(json_object_get_member(object, name));
      else
        json_object_set_member(object, name, json_node_ref(it->second));
    } catch (...) {
      // An exception, such as failed allocation, is turned into a flag that ParseKeptMetadata
      // tests after loading; the tree is then discarded, since a later duplicate may have stayed
      // in it.
      self.failed_ = true;
    }
  }
  std::map<std::pair<JsonObject*, std::string>, JsonNode*> first_;
  bool failed_ = false;
};

// The node still belongs to the object: callers take their own reference if they need it longer.
JsonNode* MemberOf(JsonObject* object, const char* name) {
  return json_object_has_member(object, name) ? json_object_get_member(object, name) : nullptr;
}

// Null for a missing member as well as for null, numbers, arrays and objects, so callers need a
// single test. The text belongs to the node.
const char* StringOf(JsonNode* v) {
  return v && JSON_NODE_HOLDS_VALUE(v) && json_node_get_value_type(v) == G_TYPE_STRING ? json_node_get_string(v)
                                                                                       : nullptr;
}

// Lenient on purpose of the callers' fields: a missing member and one of the wrong type both read
// as "".
std::string StringOr(JsonObject* object, const char* name) {
  const char* s = StringOf(MemberOf(object, name));
  return s ? s : "";
}

// A number written as a non-negative integer. json-glib reads integers as
// 64-bit signed values and larger ones as negative, so those fail here too.
std::optional<std::uint64_t> UnsignedOf(JsonNode* v) {
  // A number written as 1.0 is a double to json-glib and fails this type test, whole though it is.
  if (!v || !JSON_NODE_HOLDS_VALUE(v) || json_node_get_value_type(v) != G_TYPE_INT64) return std::nullopt;
  const gint64 n = json_node_get_int(v);
  if (n < 0) return std::nullopt;
  return static_cast<std::uint64_t>(n);
}

// A file entry whose every member is sound.
std::optional<KeptFile> FileEntry(JsonNode* v) {
  if (!JSON_NODE_HOLDS_OBJECT(v)) return std::nullopt;
  JsonObject* o = json_node_get_object(v);
  const char* url = StringOf(MemberOf(o, "url"));
  const char* name = StringOf(MemberOf(o, "name"));
  const char* sha = StringOf(MemberOf(o, "sha256"));
  JsonNode* type = MemberOf(o, "type");
  if (!url || !IsKeepableAddress(url) || !name || !IsKeptFileName(name) || !sha || !IsHex64(sha))
    return std::nullopt;
  std::optional<std::uint64_t> bytes = UnsignedOf(MemberOf(o, "size"));
  if (!bytes || *bytes > kKeptMaxBytes) return std::nullopt;
  KeptFile f{url, name, *bytes, sha, ""};
  // The type is optional: absent, null and "" all mean none, and WriteKeptGame writes "" for a
  // file without one. A type that is present but not a string fails the whole entry.
  if (type && !JSON_NODE_HOLDS_NULL(type)) {
    const char* text = StringOf(type);
    if (!text) return std::nullopt;
    f.type = CleanContentType(text);
    // CleanContentType answers "" for a type it refuses, so an empty result counts as a refusal
    // only when the text was not empty itself.
    if (f.type.empty() && *text) return std::nullopt;
  }
  return f;
}

// `s` as json-glib takes a string: valid UTF-8 without U+0000 (every other
// byte, and U+0000, becomes U+FFFD).
std::string JsonString(std::string_view s) {
  gchar* valid = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

// Only the value is converted. The name must already be valid UTF-8, which is why WriteKeptGame
// passes save keys through JsonString first.
void AddString(JsonBuilder* b, const char* name, std::string_view value) {
  json_builder_set_member_name(b, name);
  json_builder_add_string_value(b, JsonString(value).c_str());
}

}  // namespace

bool IsKeepableAddress(std::string_view url) {
  // Spaces and control characters are refused, not trimmed; bytes from 0x80 up pass this test. The
  // length counts the whole address, fragment included.
  if (url.size() > kKeptMaxAddress || std::any_of(url.begin(), url.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
      }))
    return false;
  std::optional<UriParts> parts = SplitUri(url);
  return parts && (parts->scheme == "http" || parts->scheme == "https") && parts->host && !parts->host->empty();
}

std::string KeptFileName(std::size_t index, std::string_view address) {
  std::string segment;
  // The steps follow the rules of IsSoundSegment, and their order matters. Leading dots go before
  // the device test, so ".con" is recognised and becomes "_con"; the '_' is added before the
  // length is cut; trailing dots go last, since the cut may expose one. For index 3, an address
  // ending in /my%20game.swf gives "0003-my_game.swf".
  for (char c : LastSegment(address)) segment += IsNameByte(c) ? c : '_';
  auto first = segment.find_first_not_of('.');
  segment = first == std::string::npos ? "" : segment.substr(first);
  if (IsDeviceName(segment)) segment = "_" + segment;
  if (segment.size() > kKeptMaxSegment) segment.resize(kKeptMaxSegment);
  while (!segment.empty() && segment.back() == '.') segment.pop_back();
  if (segment.empty()) segment = "file";
  char prefix[16];
  // The remainder keeps the number at four digits, as IsKeptFileName demands. Names stay distinct
  // by number for up to 10000 consecutive indexes; index 10000 starts again at 0000.
  std::snprintf(prefix, sizeof prefix, "%04zu-", index % 10000);
  return prefix + segment;
}

bool IsKeptFileName(std::string_view name) {
  // Six is four digits, the hyphen and at least one character; testing it first makes the accesses
  // by index valid.
  if (name.size() < 6 || name[4] != '-' || !std::all_of(name.begin(), name.begin() + 4, IsDigit)) return false;
  return IsSoundSegment(name.substr(5));
}

// The stamp is 14 digits, optionally with a hyphen and a number of one to six digits without a
// leading zero, and it must end at a dot or at the end of the name. "12345678901234-2.swf" gives
// "12345678901234-2"; "12345678901234-02.swf" and "12345678901234x.swf" give nothing.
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

// KeptStamp also accepts a name with an extension, so the comparison makes sure that nothing
// follows the stamp.
bool IsKeptStamp(std::string_view stamp) {
  std::optional<std::string> s = KeptStamp(stamp);
  return s && *s == stamp;
}

std::string KeptMetadataName(std::string_view stamp) { return std::string(stamp) + ".json"; }
std::string KeptFolderName(std::string_view stamp) { return std::string(stamp) + ".files"; }
std::string KeptPictureName(std::string_view stamp) { return std::string(stamp) + ".png"; }

std::vector<std::string> KeptNamesOf(std::string_view movieName) {
  // An empty result means that the name must not be treated as a kept movie, as it is no bare file
  // name or is the folder's own swf.htm.
  if (!IsBareFileName(movieName) || movieName == "swf.htm") return {};
  std::vector<std::string> names{std::string(movieName)};
  if (std::optional<std::string> stamp = KeptStamp(movieName)) {
    // A movie name may itself have one of these forms, such as a stamp with .png; it is then not
    // listed twice. The names are derived without looking at the disk, so the files need not
    // exist.
    for (std::string name : {KeptFolderName(*stamp), KeptMetadataName(*stamp), KeptPictureName(*stamp)})
      if (name != movieName) names.push_back(std::move(name));
  }
  return names;
}

std::optional<PictureCut> CutPicture(double x, double y, double width, double height, double viewWidth,
                                     double viewHeight, int snapshotWidth, int snapshotHeight) {
  constexpr int kLeast = 8;
  // NaN would slip through the comparisons below, and converting it to int is undefined, so it is
  // refused before any arithmetic.
  for (double v : {x, y, width, height, viewWidth, viewHeight})
    if (!std::isfinite(v)) return std::nullopt;
  if (viewWidth <= 0 || viewHeight <= 0 || snapshotWidth < kLeast || snapshotHeight < kLeast) return std::nullopt;
  // The snapshot's pixels per page pixel (the screen's scale and the zoom).
  const double sx = snapshotWidth / viewWidth, sy = snapshotHeight / viewHeight;
  // The edges are rounded and clamped rather than the width, so a movie partly outside the view is
  // cut to its visible part. With a view 800 wide and a snapshot 1600 wide, x = -10 and width 400
  // give the edges -20 and 780, clamped to 0 and 780.
  const double left = std::clamp(std::round(x * sx), 0.0, double(snapshotWidth));
  const double top = std::clamp(std::round(y * sy), 0.0, double(snapshotHeight));
  const double right = std::clamp(std::round((x + width) * sx), 0.0, double(snapshotWidth));
  const double bottom = std::clamp(std::round((y + height) * sy), 0.0, double(snapshotHeight));
  // Also catches negative widths and heights, and a movie wholly outside the view, whose edges
  // clamp to the same side.
  if (right - left < kLeast || bottom - top < kLeast) return std::nullopt;
  PictureCut cut{int(left), int(top), int(right - left), int(bottom - top), 0, 0};
  // The longer side is brought down to kKeptPictureSide and the shape kept; a smaller cut is never
  // enlarged. The lower limit of 1 keeps the short side of a very narrow cut from rounding to 0.
  const double scale = std::min(1.0, double(kKeptPictureSide) / std::max(cut.width, cut.height));
  cut.pictureWidth = std::max(1, int(std::lround(cut.width * scale)));
  cut.pictureHeight = std::max(1, int(std::lround(cut.height * scale)));
  return cut;
}

KeptPlan PlanKeptFiles(std::string_view movieUrl, const std::vector<std::string>& recorded) {
  KeptPlan plan;
  // Starting with the movie's own address keeps it out of the plan, as it is kept separately.
  // Fragments are cut before comparing, so a.xml#1 and a.xml#2 count as one file.
  std::set<std::string> seen{WithoutFragment(movieUrl)};
  for (const std::string& url : recorded) {
    if (!IsKeepableAddress(url)) continue;
    std::string key = WithoutFragment(url);
    if (!seen.insert(key).second) continue;
    // Tested after the duplicates are skipped, so tooMany is set only when a further new address
    // had to be left out, not when the plan is exactly full.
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
  // Only the part before the first semicolon must be type/subtype; a second slash fails there as
  // it is no token byte. "text/html; charset=utf-8" is split into "text/html" and ";
  // charset=utf-8" and returned whole.
  std::string_view main = type.substr(0, type.find(';'));
  while (!main.empty() && main.back() == ' ') main.remove_suffix(1);
  auto slash = main.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == main.size()) return "";
  for (std::size_t i = 0; i < main.size(); ++i)
    if (i != slash && !IsTokenByte(main[i])) return "";
  std::string_view params = type.substr(main.size());
  for (char c : params) {
    unsigned char u = static_cast<unsigned char>(c);
    // Refuses line breaks, tabs and non-ASCII bytes in the parameters; such a type is dropped
    // entirely, not cleaned piece by piece.
    if (u < 0x20 || u >= 0x7F) return "";
  }
  if (type.size() > 256) return "";
  return std::string(type);
}

std::string WriteKeptGame(const KeptGame& g) {
  JsonBuilder* b = json_builder_new();
  json_builder_begin_object(b);
  json_builder_set_member_name(b, "version");
  // ReadKeptGame accepts no other version than this one, so the two must change together.
  json_builder_add_int_value(b, 1);
  AddString(b, "page", g.page);
  AddString(b, "movie", g.movie);
  AddString(b, "base", g.base);
  AddString(b, "flashVars", g.flashVars);
  json_builder_set_member_name(b, "files");
  json_builder_begin_array(b);
  for (const KeptFile& f : g.files) {
    json_builder_begin_object(b);
    AddString(b, "url", f.url);
    AddString(b, "name", f.name);
    json_builder_set_member_name(b, "size");
    // json-glib takes signed values: without the limit a larger size would turn negative, and the
    // reader would drop the entry.
    json_builder_add_int_value(b, static_cast<gint64>(std::min<std::uint64_t>(f.size, G_MAXINT64)));
    AddString(b, "sha256", f.sha256);
    AddString(b, "type", f.type);
    json_builder_end_object(b);
  }
  json_builder_end_array(b);
  json_builder_set_member_name(b, "saves");
  json_builder_begin_object(b);
  std::set<std::string> keys;
  for (const auto& [key, value] : g.saves) {
    // Keys that differ only in bytes that are not UTF-8 come out as one: the
    // first stays, as a reader takes it.
    std::string name = JsonString(key);
    if (keys.insert(name).second) AddString(b, name.c_str(), value);
  }
  json_builder_end_object(b);
  json_builder_end_object(b);

  JsonGenerator* gen = json_generator_new();
  json_generator_set_pretty(gen, TRUE);
  json_generator_set_indent(gen, 2);
  JsonNode* root = json_builder_get_root(b);
  json_generator_set_root(gen, root);
  gchar* text = json_generator_to_data(gen, nullptr);
  // json-glib 1.6 leaves U+001F unescaped, which is not JSON. In its valid
  // UTF-8 output that byte stands for itself, inside a string.
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (*c == '\x1f')
      out += "\\u001f";
    else
      out += *c;
  }
  g_free(text);
  // The builder hands over a reference to the root, so it is released here separately from the
  // builder and the generator.
  json_node_unref(root);
  g_object_unref(gen);
  g_object_unref(b);
  return out + "\n";
}

std::string WritePlayedMetadata(const KeptMetadataTree& metadata, const std::map<std::string, std::string>& saves,
                                const std::map<std::string, std::string>& savesFrom) {
  // A new object over the same members: the tree stays as it was read, for
  // the next play.
  JsonObject* object = json_object_new();
  if (metadata.root && JSON_NODE_HOLDS_OBJECT(metadata.root.get())) {
    JsonObject* read = json_node_get_object(metadata.root.get());
    GList* members = json_object_get_members(read);
    for (GList* m = members; m; m = m->next) {
      const char* name = static_cast<const char*>(m->data);
      // Members that this code does not know are carried over too. The node is shared with the old
      // tree, and the new object takes over the added reference. The two members left out are set
      // afresh below.
      if (std::string_view(name) != "saves" && std::string_view(name) != "savesFrom")
        json_object_set_member(object, name, json_node_ref(json_object_get_member(read, name)));
    }
    // Frees the list alone, as the names in it belong to the object.
    g_list_free(members);
  }
  auto strings = [](const std::map<std::string, std::string>& members) {
    JsonObject* o = json_object_new();
    for (const auto& [key, value] : members) json_object_set_string_member(o, key.c_str(), value.c_str());
    return o;
  };
  // From here each container passes into the next: the object takes the two new ones, and the root
  // node takes the object, so releasing the root releases them all.
  json_object_set_object_member(object, "saves", strings(saves));
  json_object_set_object_member(object, "savesFrom", strings(savesFrom));
  std::unique_ptr<JsonNode, decltype(&json_node_unref)> root(json_node_new(JSON_NODE_OBJECT), json_node_unref);
  json_node_take_object(root.get(), object);
  std::unique_ptr<JsonGenerator, decltype(&g_object_unref)> generator(json_generator_new(), g_object_unref);
  json_generator_set_root(generator.get(), root.get());
  gchar* text = json_generator_to_data(generator.get(), nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::optional<KeptGame> ReadKeptGame(std::string_view json) {
  std::optional<KeptMetadataTree> tree = ParseKeptMetadata(json);
  return tree ? ReadKeptGame(*tree) : std::nullopt;
}

std::optional<KeptMetadataTree> ParseKeptMetadata(std::string_view json) {
  std::optional<std::string> text = StrictJson(json);
  if (!text) return std::nullopt;
  std::unique_ptr<JsonParser, ParserUnref> parser(json_parser_new());
  // Declared after the parser and therefore destroyed before it, with no parsing in between. It
  // has to exist before the text is loaded.
  FirstMembers first(parser.get());
  if (!json_parser_load_from_data(parser.get(), text->data(), static_cast<gssize>(text->size()), nullptr) ||
      first.failed())
    return std::nullopt;
  JsonNode* root = json_parser_get_root(parser.get());
  if (!root) return std::nullopt;
  // The parser owns the root and goes at the end of this function; the added reference keeps the
  // tree alive, and copies of the KeptMetadataTree share it.
  return KeptMetadataTree{std::shared_ptr<JsonNode>(json_node_ref(root), json_node_unref)};
}

std::optional<KeptGame> ReadKeptGame(const KeptMetadataTree& tree) {
  JsonNode* root = tree.root.get();
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return std::nullopt;
  JsonObject* object = json_node_get_object(root);
  if (UnsignedOf(MemberOf(object, "version")) != std::optional<std::uint64_t>(1)) return std::nullopt;
  KeptGame g;
  g.page = StringOr(object, "page");
  g.movie = StringOr(object, "movie");
  g.base = StringOr(object, "base");
  g.flashVars = StringOr(object, "flashVars");
  if (JsonNode* files = MemberOf(object, "files"); files && JSON_NODE_HOLDS_ARRAY(files)) {
    JsonArray* items = json_node_get_array(files);
    std::set<std::string> names, urls;
    std::uint64_t total = 0;
    for (guint i = 0, n = json_array_get_length(items); i < n; ++i) {
      if (g.files.size() == kKeptMaxFiles) break;
      std::optional<KeptFile> f = FileEntry(json_array_get_element(items, i));
      // A bad, repeated or too large entry is skipped and the rest still read. As total never
      // exceeds kKeptMaxBytes, the subtraction cannot wrap. With 100 bytes left an entry of 101 is
      // passed over, while a later one of 100 is taken.
      if (!f || names.count(f->name) || urls.count(f->url) || f->size > kKeptMaxBytes - total) continue;
      names.insert(f->name);
      urls.insert(f->url);
      total += f->size;
      g.files.push_back(std::move(*f));
    }
  }
  if (JsonNode* saves = MemberOf(object, "saves"); saves && JSON_NODE_HOLDS_OBJECT(saves)) {
    JsonObject* members = json_node_get_object(saves);
    GList* keys = json_object_get_members(members);
    for (GList* k = keys; k; k = k->next) {
      const char* key = static_cast<const char*>(k->data);
      // Saves whose value is not a string are left out without failing the game.
      if (const char* value = StringOf(json_object_get_member(members, key))) g.saves.emplace(key, value);
    }
    g_list_free(keys);
  }
  return g;
}

// An unknown name and a file kept without a type both give "", so the result does not tell whether
// the file exists.
std::string KeptFileType(const KeptGame& game, std::string_view name) {
  for (const KeptFile& f : game.files)
    if (f.name == name) return f.type;
  return "";
}
