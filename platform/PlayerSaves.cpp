#include "platform/PlayerSaves.h"

#include <glibmm/main.h>
#include <json-glib/json-glib.h>

#include <memory>

#include "platform/GuardedCallback.h"
#include "platform/PageScripts.h"
#include "platform/PlayerViews.h"
#include "platform/WebBrowser.h"

namespace {

// The player page with no movie named: it says so and plays nothing.
constexpr const char* kEmptyPlayer = "orvix://player/swf.htm?";
constexpr unsigned kPatienceMs = 15000;

std::string ReadScript() {
  return PageScriptCall("player-saves.js", ScriptConfig()
                                               .Set("maxEntries", static_cast<unsigned>(kPlayerSavesMaxEntries))
                                               .Set("maxBytes", static_cast<unsigned>(kPlayerSavesMaxBytes)));
}

struct Reading {
  std::unique_ptr<TWebBrowser> view;
  std::function<void(std::map<std::string, std::string>)> done;
  sigc::connection patience;
};

// Gives `r` its answer once, and lets its view go once the current event
// has unwound (it may be the view's own).
void Finish(const std::shared_ptr<Reading>& r, std::map<std::string, std::string> saves) {
  if (!r->done) return;
  auto done = std::move(r->done);
  r->done = nullptr;
  r->patience.disconnect();
  Glib::signal_idle().connect_once([r] { r->view.reset(); });
  done(std::move(saves));
}

}  // namespace

std::map<std::string, std::string> ParsePlayerSaves(const std::string& json) {
  std::map<std::string, std::string> out;
  // What the page's JSON.stringify of strings gives: one object, no nesting.
  if (json.size() > 2 * kPlayerSavesMaxBytes + (1u << 20)) return out;
  std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(), g_object_unref);
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()), nullptr)) return out;
  JsonNode* root = json_parser_get_root(parser.get());
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return out;
  JsonObject* object = json_node_get_object(root);
  std::unique_ptr<GList, decltype(&g_list_free)> members(json_object_get_members(object), g_list_free);
  std::size_t bytes = 0;
  for (GList* m = members.get(); m && out.size() < kPlayerSavesMaxEntries; m = m->next) {
    const char* key = static_cast<const char*>(m->data);
    JsonNode* value = json_object_get_member(object, key);
    if (!value || !JSON_NODE_HOLDS_VALUE(value) || json_node_get_value_type(value) != G_TYPE_STRING) continue;
    std::string v = json_node_get_string(value);
    if ((bytes += std::string_view(key).size() + v.size()) > kPlayerSavesMaxBytes) break;
    out.emplace(key, std::move(v));
  }
  return out;
}

void ReadPlayerSaves(std::function<void(std::map<std::string, std::string>)> done) {
  auto r = std::make_shared<Reading>();
  r->done = std::move(done);
  r->view = std::make_unique<TWebBrowser>(TWebBrowser::Kind::Tab);
  std::weak_ptr<Reading> weak = r;
  r->view->OnDocumentComplete = [weak](const std::string&, bool top) {
    auto r = weak.lock();
    if (!r || !top || !r->done) return;
    r->view->EvaluateInHelperWorld(ReadScript(), [weak](const ScriptResult& result) {
      if (auto r = weak.lock())
        Finish(r, result.ok() && result.isString ? ParsePlayerSaves(result.str) : std::map<std::string, std::string>{});
    });
  };
  // The reading holds itself until it has answered.
  r->patience = Glib::signal_timeout().connect(
      [r] {
        Guarded([&] { Finish(r, {}); });
        return false;
      },
      kPatienceMs);
  // Only a player view may show the player page.
  MakePlayerView(r->view->View());
  r->view->Navigate(kEmptyPlayer);
}
