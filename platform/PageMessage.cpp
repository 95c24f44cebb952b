/*
 * Turns the JSON text of one page message into the struct for its type, or into nothing.
 * ParsePageMessage bounds and parses the text, reads "type" through Fields and lets Read pull out
 * the fields that type needs. Faults are not returned by the single reads but gather in the one
 * Fields object, so its ok() must be asked after Read before the result is used. Members that a
 * type does not read are ignored.
 */
#include "platform/PageMessage.h"

#include <glib.h>
#include <json-glib/json-glib.h>

#include <cmath>
#include <string_view>

namespace {
// Reads the fields of one message object; the first fault is kept as the
// reason and every later read gives a default.
class Fields {
 public:
  // `o` is borrowed from the parser's tree, so a Fields must not outlive the JsonParser.
  explicit Fields(JsonObject* o) : o_(o) {}
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  void Fail(std::string why) {
    if (why_.empty()) why_ = std::move(why);
  }

  JsonNode* Member(const char* name, JsonNodeType type) {
    if (!ok()) return nullptr;
    JsonNode* n = json_object_get_member(o_, name);
    if (!n || JSON_NODE_TYPE(n) != type) {
      Fail(std::string("no ") + (type == JSON_NODE_ARRAY ? "list " : "") + name);
      return nullptr;
    }
    return n;
  }
  std::string Text(const char* name, std::size_t max) { return TextOf(Value(name, G_TYPE_STRING), name, max); }
  bool Bool(const char* name) {
    JsonNode* n = Value(name, G_TYPE_BOOLEAN);
    return n && json_node_get_boolean(n);
  }
  // A whole number of 0 to `max`.
  unsigned long Count(const char* name, unsigned long max) { return CountOf(Number(name), name, max); }
  double Number(const char* name) {
    JsonNode* n = json_object_get_member(o_, name);
    if (!ok()) return 0;
    // JSON 3 arrives as an int64 and 3.5 as a double; both are taken, and json_node_get_double
    // converts the first. The string "3" is refused, not converted.
    if (!n || JSON_NODE_TYPE(n) != JSON_NODE_VALUE ||
        (json_node_get_value_type(n) != G_TYPE_INT64 && json_node_get_value_type(n) != G_TYPE_DOUBLE)) {
      Fail(std::string("no number ") + name);
      return 0;
    }
    double d = json_node_get_double(n);
    if (!std::isfinite(d)) Fail(std::string("no finite ") + name);
    return d;
  }
  // Exactly `max` entries still pass. Null means that a fault is recorded, so callers just skip
  // their loop; the entries themselves are not checked here.
  JsonArray* List(const char* name, std::size_t max) {
    JsonNode* n = Member(name, JSON_NODE_ARRAY);
    JsonArray* a = n ? json_node_get_array(n) : nullptr;
    if (a && json_array_get_length(a) > max) {
      Fail(std::string("too long a list ") + name);
      return nullptr;
    }
    return a;
  }
  // Takes a node, not a member's name, so that list elements get the same checks as members;
  // `name` only labels the fault.
  std::string TextOf(JsonNode* n, const char* name, std::size_t max) {
    if (!ok()) return {};
    if (!n || JSON_NODE_TYPE(n) != JSON_NODE_VALUE || json_node_get_value_type(n) != G_TYPE_STRING) {
      Fail(std::string("no text ") + name);
      return {};
    }
    const char* s = json_node_get_string(n);
    const std::size_t size = s ? std::char_traits<char>::length(s) : 0;
    // The bound counts bytes, not characters, and comes first, so an overlong text is not scanned
    // for UTF-8.
    if (size > max) Fail(std::string("too long a text ") + name);
    else if (s && !g_utf8_validate(s, static_cast<gssize>(size), nullptr)) Fail(std::string("no UTF-8 in ") + name);
    return ok() && s ? std::string(s, size) : std::string();
  }
  unsigned long CountOf(double d, const char* name, unsigned long max) {
    if (!ok()) return 0;
    // The range is tested before the cast, since converting a double that the target type cannot
    // hold is undefined. With a `max` of 10, 10 passes, while 11, -1 and 2.5 (its floor is 2)
    // fail.
    if (d < 0 || d > static_cast<double>(max) || d != std::floor(d)) {
      Fail(std::string("no count ") + name);
      return 0;
    }
    return static_cast<unsigned long>(d);
  }

 private:
  JsonNode* Value(const char* name, GType type) {
    if (!ok()) return nullptr;
    JsonNode* n = json_object_get_member(o_, name);
    if (!n || JSON_NODE_TYPE(n) != JSON_NODE_VALUE || json_node_get_value_type(n) != type) {
      Fail(std::string("no ") + (type == G_TYPE_BOOLEAN ? "flag " : "text ") + name);
      return nullptr;
    }
    return n;
  }
  JsonObject* o_;
  std::string why_;
};

// Gives a struct even after a failed read, with defaults from the fault on; only an unknown type
// gives nullopt. Fields are read in the order written, in the braced lists too, which decides the
// reason logged when several are bad.
std::optional<PageMessage> Read(const std::string& type, Fields& in) {
  if (type == "complete") return CompleteMessage{in.Bool("top"), in.Text("url", kMaxMessageAddress)};
  if (type == "header") return HeaderMessage{in.Text("id", kMaxMessageText), in.Bool("top")};
  if (type == "side") {
    SideMessage m;
    m.kind = in.Text("kind", 16);
    m.className = in.Text("className", kMaxMessageText);
    m.innerText = in.Text("innerText", kMaxMessageText);
    m.place = in.Text("place", 16);
    m.top = in.Bool("top");
    return m;
  }
  if (type == "movie") return MovieLoadedMessage{};
  if (type == "player") {
    PlayerMessage m;
    m.url = in.Text("url", kMaxMessageAddress);
    m.area = in.Number("area");
    // Number lets negative values through, so the sign is tested here; an area of 0 passes.
    if (in.ok() && m.area < 0) in.Fail("a negative area");
    m.flashVars = in.Text("flashVars", kMaxMessageText);
    m.base = in.Text("base", kMaxMessageAddress);
    return m;
  }
  if (type == "files") {
    FilesMessage m;
    m.frame = in.Text("frame", 32);
    // Text accepts an empty string, so an empty frame needs a test of its own.
    if (in.ok() && m.frame.empty()) in.Fail("no frame");
    m.top = in.Bool("top");
    m.overflow = in.Bool("overflow");
    // The loop ends at the first bad element; what was gathered until then goes with the dropped
    // message.
    if (JsonArray* movies = in.List("movies", kMaxMessageItems))
      for (guint i = 0; i < json_array_get_length(movies) && in.ok(); ++i)
        m.movies.push_back(in.TextOf(json_array_get_element(movies, i), "movies", kMaxMessageAddress));
    if (JsonArray* files = in.List("files", kMaxMessageItems))
      for (guint i = 0; i < json_array_get_length(files) && in.ok(); ++i) {
        JsonNode* f = json_array_get_element(files, i);
        JsonArray* pair = JSON_NODE_HOLDS_ARRAY(f) ? json_node_get_array(f) : nullptr;
        if (!pair || json_array_get_length(pair) != 2) {
          in.Fail("a file that is no [number, address]");
          break;
        }
        JsonNode* n = json_array_get_element(pair, 0);
        const bool number = JSON_NODE_HOLDS_VALUE(n) && (json_node_get_value_type(n) == G_TYPE_INT64 ||
                                                         json_node_get_value_type(n) == G_TYPE_DOUBLE);
        // -1 stands in for whatever is not a number, so CountOf refuses it like a negative one:
        // [7, "a"] gives 7, ["7", "a"] fails.
        const unsigned long asked = in.CountOf(number ? json_node_get_double(n) : -1, "files", 999999999);
        std::string url = in.TextOf(json_array_get_element(pair, 1), "files", kMaxMessageAddress);
        if (in.ok()) m.files.emplace_back(asked, std::move(url));
      }
    return m;
  }
  if (type == "saves") {
    SavesMessage m;
    m.request = static_cast<unsigned>(in.Count("request", 999999999));
    m.origin = in.Text("origin", kMaxMessageAddress);
    if (JsonArray* entries = in.List("entries", kMaxMessageItems))
      for (guint i = 0; i < json_array_get_length(entries) && in.ok(); ++i) {
        JsonNode* e = json_array_get_element(entries, i);
        JsonArray* pair = JSON_NODE_HOLDS_ARRAY(e) ? json_node_get_array(e) : nullptr;
        if (!pair || json_array_get_length(pair) != 2) {
          in.Fail("an entry that is no [key, value]");
          break;
        }
        std::string key = in.TextOf(json_array_get_element(pair, 0), "entries", kMaxMessageText);
        // A value may be as long as a whole message, unlike its key, so one large save is bounded
        // only by the size check in ParsePageMessage.
        std::string value = in.TextOf(json_array_get_element(pair, 1), "entries", kMaxMessageBytes);
        if (in.ok()) m.entries.emplace_back(std::move(key), std::move(value));
      }
    return m;
  }
  if (type == "open-address") return OpenAddressMessage{in.Text("address", kMaxMessageAddress)};
  if (type == "choose-file") return ChooseFileMessage{};
  if (type == "player-shown") return PlayerShownMessage{};
  in.Fail("an unknown type");
  return std::nullopt;
}
}  // namespace

std::optional<PageMessage> ParsePageMessage(const std::string& json) {
  std::string why;
  std::optional<PageMessage> message;
  std::string type;
  // Checked before parsing, so no tree is built for an oversized text.
  if (json.size() > kMaxMessageBytes) {
    why = "too long";
  } else {
    JsonParser* parser = json_parser_new();
    GError* error = nullptr;
    if (!json_parser_load_from_data(parser, json.data(), static_cast<gssize>(json.size()), &error)) {
      why = error && error->message ? error->message : "no JSON";
      g_clear_error(&error);
    } else if (JsonNode* root = json_parser_get_root(parser); !root || !JSON_NODE_HOLDS_OBJECT(root)) {
      why = "not an object";
    } else {
      Fields in(json_node_get_object(root));
      type = in.Text("type", 16);
      if (in.ok()) message = Read(type, in);
      // Covers a bad "type" as well as a fault within Read, whose half-filled struct must not
      // reach the caller.
      if (!in.ok()) {
        why = in.why();
        message.reset();
      }
    }
    // Frees the tree that every node above points into; the message holds its own copies of the
    // texts.
    g_object_unref(parser);
  }
  if (!message)
    g_warning("A page message%s%s was dropped: %s", type.empty() ? "" : " of type ", type.c_str(), why.c_str());
  return message;
}
