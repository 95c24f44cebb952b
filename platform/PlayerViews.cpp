/*
 * Marks web views as player views and ties a view to one movie, with both facts stored on the view
 * object itself, so they last as long as it does.
 */
#include "platform/PlayerViews.h"

namespace {
const char* const kPlayerKey = "orvix-player-view";
const char* const kGameKey = "orvix-kept-game";
}  // namespace

void MakePlayerView(WebKitWebView* view) {
  if (view) g_object_set_data(G_OBJECT(view), kPlayerKey, GINT_TO_POINTER(1));
}

bool IsPlayerView(WebKitWebView* view) {
  return view && g_object_get_data(G_OBJECT(view), kPlayerKey) != nullptr;
}

bool BindKeptGame(WebKitWebView* view, const std::string& movie) {
  if (!view || movie.empty()) return false;
  // The first binding stays: the same movie again gives true, another one false.
  if (const auto* bound = static_cast<const std::string*>(g_object_get_data(G_OBJECT(view), kGameKey)))
    return *bound == movie;
  MakePlayerView(view);
  // GObject deletes the string with the view.
  g_object_set_data_full(G_OBJECT(view), kGameKey, new std::string(movie),
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  return true;
}

std::string KeptGameOf(WebKitWebView* view) {
  const auto* bound = view ? static_cast<const std::string*>(g_object_get_data(G_OBJECT(view), kGameKey)) : nullptr;
  return bound ? *bound : std::string();
}
