/*
 * Holds the current title in one string and passes only the first title a window sets to GLib.
 */
#include "app/ApplicationTitle.h"

#include <glib.h>

namespace {
std::string title;
bool published = false;
}  // namespace

const std::string& ApplicationTitle() { return title; }

void SetApplicationTitle(const std::string& t, bool fromWindow) {
  title = t;
  if (fromWindow && !published) {
    published = true;
    g_set_application_name(t.c_str());
  }
}
