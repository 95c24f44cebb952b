#include "config/DisplayText.h"

#include <glib.h>

#include <cstdio>

std::string DisplayFileName(const std::string& name) {
  gchar* shown = g_filename_display_name(name.c_str());
  std::string r = shown ? shown : "";
  g_free(shown);
  return r;
}

std::string DisplayText(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string r = valid ? valid : "";
  g_free(valid);
  return r;
}

std::string AddressText(std::string_view address) {
  std::string r;
  r.reserve(address.size());
  const char* p = address.data();
  const char* const end = p + address.size();
  while (p < end) {
    const gchar* validEnd = nullptr;
    g_utf8_validate_len(p, static_cast<gsize>(end - p), &validEnd);
    r.append(p, validEnd);
    p = validEnd;
    if (p == end) break;
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(*p));
    r += hex;
    ++p;
  }
  return r;
}
