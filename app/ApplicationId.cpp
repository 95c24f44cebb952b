#include "app/ApplicationId.h"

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
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  // Each element of an id starts with a letter.
  return std::string("org.orvix.Orvix.r") + hex;
}
