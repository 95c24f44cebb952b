/*
 * Turns a data root path into an application id by hashing it, resolves such a path to its real
 * form, and tests whether a session bus can be reached.
 */
#include "app/ApplicationId.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

std::string ApplicationIdFor(const std::string& dataRoot) {
  std::string root = dataRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // FNV-1a, 64 bits: stable across runs and builds, unlike std::hash.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : root) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  char hex[17];
  // Sixteen digits, padded with zeros, and the terminator fill hex exactly.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  // Each element of an id starts with a letter.
  return std::string("org.orvix.Orvix.r") + hex;
}

std::string RealDataRoot(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  // realpath allocates its result or returns null on failure, where the given path stands in; free
  // accepts null too.
  std::string r = real ? real : path;
  free(real);
  return r;
}

bool SessionBusKnown() {
  const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}
