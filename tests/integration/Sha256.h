#pragma once
// The SHA-256 of some bytes as 64 lower-case hex digits, as a kept game's
// metadata records it.
#include <glib.h>

#include <string>

inline std::string Sha256(const std::string& bytes) {
  gchar* hex =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = hex;
  g_free(hex);
  return out;
}
