/*
 * Turns the JSON text a start page posts into one of two typed requests, and trims typed text
 * before it is judged. ReadStartPageMessage works from cheap checks to strict ones: size and
 * escaped NUL before parsing, then the type, the exact number of members and the address itself. A
 * failure at any step gives nothing, without a reason.
 */
#include "app/StartPageMessage.h"

#include <json-glib/json-glib.h>

#include <cstring>
#include <memory>

namespace {

// Far above the largest request: an address of kMaxTypedAddress bytes with
// every character escaped.
constexpr std::size_t kMaxMessage = 8 * kMaxTypedAddress;

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Gives null for a member that is absent or not a string. The text belongs to the parser's tree,
// so it must be copied before the parser goes, as OpenTypedRequest does.
const char* StringMember(JsonObject* o, const char* name) {
  JsonNode* n = json_object_get_member(o, name);
  if (!n || !JSON_NODE_HOLDS_VALUE(n) || json_node_get_value_type(n) != G_TYPE_STRING) return nullptr;
  return json_node_get_string(n);
}

}  // namespace

std::optional<StartPageRequest> ReadStartPageMessage(const std::string& json) {
  // A string with U+0000 would reach us cut short at it.
  if (json.size() > kMaxMessage || json.find("\\u0000") != std::string::npos) return std::nullopt;
  std::unique_ptr<JsonParser, Unref> parser(json_parser_new());
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()), nullptr))
    return std::nullopt;
  JsonNode* root = json_parser_get_root(parser.get());
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return std::nullopt;
  JsonObject* o = json_node_get_object(root);
  const char* type = StringMember(o, "type");
  if (!type) return std::nullopt;
  const guint members = json_object_get_size(o);
  if (std::strcmp(type, "choose-file") == 0 && members == 1) return ChooseFileRequest{};
  if (std::strcmp(type, "open") != 0 || members != 2) return std::nullopt;
  const char* address = StringMember(o, "address");
  if (!address) return std::nullopt;
  const std::size_t size = std::strlen(address);
  if (size > kMaxTypedAddress || !g_utf8_validate(address, static_cast<gssize>(size), nullptr)) return std::nullopt;
  return OpenTypedRequest{address};
}

std::string TypedTarget(const std::string& typed) {
  const char* space = " \t\r\n\f\v";
  const std::size_t first = typed.find_first_not_of(space);
  if (first == std::string::npos) return "";
  // For two spaces, "a b" and a newline, first is 2 and the last kept index 4, so 3 characters
  // remain, inner space included.
  return typed.substr(first, typed.find_last_not_of(space) - first + 1);
}
