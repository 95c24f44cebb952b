#include "platform/ExternalBrowser.h"

#include <gio/gio.h>

#include <vector>

#include "platform/GObjectPtr.h"

bool OpenInDefaultBrowser(const std::string& address) {
  auto app = GObjectPtr<GAppInfo>::Adopt(g_app_info_get_default_for_uri_scheme("http"));
  if (!app) return false;
  const char* exe = g_app_info_get_executable(app.get());
  if (!exe || !*exe) return false;
  std::vector<char*> argv{const_cast<char*>(exe)};
  if (!address.empty()) argv.push_back(const_cast<char*>(address.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr,
                              GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr, nullptr,
                              nullptr, &error);
  if (error) g_error_free(error);
  return ok;
}
