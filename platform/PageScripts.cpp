/*
 * Loads texts compiled into the program and wraps scripts into calls that can be run in a page.
 * ResourceText looks a name up under /org/orvix/ and caches it; PageScript and PageScriptCall
 * build on it. ScriptConfig keeps each value as finished JSON text, which Json() joins into the
 * argument of the call.
 */
#include "platform/PageScripts.h"

#include <gio/gio.h>
#include <json-glib/json-glib.h>

#include <map>
#include <mutex>

extern "C" GResource* orvix_resources_get_resource(void);
extern "C" void orvix_resources_register_resource(void);

namespace {
// Takes over the caller's reference to `node`, which must not be used afterwards.
std::string JsonOf(JsonNode* node) {
  gchar* text = json_to_string(node, FALSE);
  std::string out = text ? text : "null";
  g_free(text);
  json_node_unref(node);
  return out;
}

std::string JsonValue(const std::string& s) {
  JsonNode* n = json_node_new(JSON_NODE_VALUE);
  json_node_set_string(n, s.c_str());
  return JsonOf(n);
}
}  // namespace

const std::string& ResourceText(std::string_view name) {
  static std::mutex lock;
  // References into the map are handed out: std::map does not move its entries on insertion, and
  // this one is never deleted, so they stay valid.
  static auto* texts = new std::map<std::string, std::string, std::less<>>;
  std::lock_guard<std::mutex> hold(lock);
  static bool registered = false;
  if (!registered) {
    orvix_resources_register_resource();
    registered = true;
  }
  if (auto it = texts->find(name); it != texts->end()) return it->second;
  const std::string path = "/org/orvix/" + std::string(name);
  GError* error = nullptr;
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  // g_error aborts, so `bytes` is not null below.
  if (!bytes) g_error("The program has no resource %s: %s", path.c_str(), error ? error->message : "");
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto& text = (*texts)[std::string(name)];
  // An empty resource may give null data, hence the "" with size 0.
  text.assign(data ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

ScriptConfig& ScriptConfig::Set(std::string_view key, bool value) {
  members_.emplace_back(key, value ? "true" : "false");
  return *this;
}
ScriptConfig& ScriptConfig::Set(std::string_view key, int value) {
  members_.emplace_back(key, std::to_string(value));
  return *this;
}
ScriptConfig& ScriptConfig::Set(std::string_view key, unsigned value) {
  members_.emplace_back(key, std::to_string(value));
  return *this;
}
ScriptConfig& ScriptConfig::Set(std::string_view key, std::string_view value) {
  members_.emplace_back(key, JsonValue(std::string(value)));
  return *this;
}
ScriptConfig& ScriptConfig::Set(std::string_view key, const std::vector<std::pair<std::string, std::string>>& pairs) {
  JsonArray* list = json_array_new();
  for (const auto& [a, b] : pairs) {
    JsonArray* pair = json_array_new();
    json_array_add_string_element(pair, a.c_str());
    json_array_add_string_element(pair, b.c_str());
    json_array_add_array_element(list, pair);
  }
  JsonNode* n = json_node_new(JSON_NODE_ARRAY);
  // The node takes over the list, which already owns its pairs, so JsonOf frees them all.
  json_node_take_array(n, list);
  members_.emplace_back(key, JsonOf(n));
  return *this;
}

// Keys are quoted here, values go in as they are: Set("a", 1).Set("b", "x") gives {"a":1,"b":"x"}.
std::string ScriptConfig::Json() const {
  std::string out = "{";
  for (std::size_t i = 0; i < members_.size(); ++i)
    out += (i ? "," : "") + JsonValue(members_[i].first) + ":" + members_[i].second;
  return out + "}";
}

std::string PageScript(std::string_view name) { return ResourceText("scripts/" + std::string(name)); }

std::string PageScriptCall(std::string_view name, const std::string& configJson) {
  // The line break after the script keeps a closing // comment in it from swallowing the end of
  // the call.
  return "(function (config) {\n" + PageScript(name) + "\n})(" + configJson + ")";
}

std::string PageScriptCall(std::string_view name, const ScriptConfig& config) {
  return PageScriptCall(name, config.Json());
}
