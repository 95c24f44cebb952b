#pragma once
// Movies that load files and keep SharedObjects, in a few bytes of
// ActionScript 1 on the one-colour movie of tests/support/Swf.
#include <cstdint>
#include <string>

#include "tests/support/Swf.h"

namespace tiny {

// ActionScript 1 bytecode, just enough for a movie that loads files and
// keeps a SharedObject.
inline std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string Action(unsigned code, const std::string& body = "") {
  return std::string(1, static_cast<char>(code)) + (code >= 0x80 ? U16(body.size()) + body : "");
}
inline std::string PushString(const std::string& s) { return Action(0x96, std::string(1, '\0') + s + '\0'); }
inline std::string PushInt(int v) {
  std::string b(1, '\7');
  for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
  return Action(0x96, b);
}
// loadMovieNum(url, level)
inline std::string LoadMovie(const std::string& url, int level) {
  return Action(0x83, url + '\0' + "_level" + std::to_string(level) + '\0');
}
// loadVariables(url, "_root")
inline std::string LoadVariables(const std::string& url) {
  return PushString(url) + PushString("_root") + Action(0x9A, std::string(1, static_cast<char>(0xC0)));
}
// so = SharedObject.getLocal(name[, localPath]); so.data.count = <what `value` pushes>; so.flush();
inline std::string Keep(const std::string& name, const std::string& value, const char* localPath = nullptr) {
  return PushString("so") + (localPath ? PushString(localPath) : "") + PushString(name) + PushInt(localPath ? 2 : 1) +
         PushString("SharedObject") + Action(0x1C) + PushString("getLocal") + Action(0x52) + Action(0x1D) +  //
         PushString("so") + Action(0x1C) + PushString("data") + Action(0x4E) + PushString("count") + value +
         Action(0x4F) +  //
         PushInt(0) + PushString("so") + Action(0x1C) + PushString("flush") + Action(0x52) + Action(0x17);
}
inline std::string KeepCount(const std::string& name, int count, const char* localPath = nullptr) {
  return Keep(name, PushInt(count), localPath);
}
// Keeps the value of the variable `variable` (a FlashVar, say).
inline std::string KeepVariable(const std::string& name, const std::string& variable) {
  return Keep(name, PushString(variable) + Action(0x1C));
}
// A one-colour movie that runs `actions` in its frame.
inline std::string MovieWith(const std::string& actions, std::uint8_t r = 0x20, std::uint8_t g = 0x80,
                      std::uint8_t b = 0x40) {
  std::string swf = MakeSwf(r, g, b);
  const std::string code = actions + Action(0);
  std::string tag = U16((12 << 6) | 0x3F) + U16(code.size() & 0xFFFF) + U16(code.size() >> 16) + code;
  swf.insert(swf.size() - 4, tag);  // before ShowFrame and End
  const auto size = static_cast<std::uint32_t>(swf.size());
  for (int i = 0; i < 4; ++i) swf[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return swf;
}

}  // namespace tiny
