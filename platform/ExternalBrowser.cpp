#include "platform/ExternalBrowser.h"

#include <gio/gio.h>

#include "platform/GObjectPtr.h"

bool OpenInDefaultBrowser(const std::string& address) {
  auto app = GObjectPtr<GAppInfo>::Adopt(g_app_info_get_default_for_uri_scheme("http"));
  if (!app) return false;
  // Through the desktop entry, so that its whole command line applies (a
  // wrapper such as `env VAR=1 browser %u` or `flatpak run …`); GIO quotes
  // the address into one argument and starts the command without a shell.
  GList* uris = address.empty() ? nullptr : g_list_append(nullptr, const_cast<char*>(address.c_str()));
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_uris(app.get(), uris, nullptr, &error);
  g_list_free(uris);
  if (error) g_error_free(error);
  return ok;
}
