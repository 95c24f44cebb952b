#pragma once
// Movies that load files and keep SharedObjects: a one-colour movie with a
// few lines of ActionScript 1 in its frame.
#include <cstdint>
#include <string>

#include "tests/support/Avm1.h"
#include "tests/support/SwfMovie.h"

namespace tiny {

using avm1::Code;

// loadMovieNum(url, level)
inline Code LoadMovie(const std::string& url, int level) {
  return avm1::LoadMovie(avm1::Str(url), avm1::Str("_level" + std::to_string(level)));
}
// loadVariables(url, "_root")
inline Code LoadVariables(const std::string& url) {
  return avm1::LoadVariables(avm1::Str(url), avm1::Str("_root"));
}
// so = SharedObject.getLocal(name[, localPath]); so.data.count = value; so.flush();
inline Code Keep(const std::string& name, const Code& value, const char* localPath = nullptr) {
  using namespace avm1;
  std::vector<Code> args{Str(name)};
  if (localPath) args.push_back(Str(localPath));
  return SetVar("so", CallMethod(Var("SharedObject"), "getLocal", args)) +
         SetMember(Member(Var("so"), "data"), "count", value) + Discard(CallMethod(Var("so"), "flush", {}));
}
inline Code KeepCount(const std::string& name, int count, const char* localPath = nullptr) {
  return Keep(name, avm1::Int(count), localPath);
}
// Keeps the value of the variable `variable` (a FlashVar, say).
inline Code KeepVariable(const std::string& name, const std::string& variable) {
  return Keep(name, avm1::Var(variable));
}
// Loads `url` with LoadVars and keeps what came in the SharedObject `name`:
// "got:" and the text, "got:undefined" when nothing came.
inline Code KeepLoaded(const std::string& name, const std::string& url) {
  using namespace avm1;
  const std::string lv = "lv_" + name;
  return SetVar(lv, New("LoadVars", {})) +
         SetMember(Var(lv), "onData", Function({"src"}, Keep(name, Add(Str("got:"), Var("src"))))) +
         Discard(CallMethod(Var(lv), "load", {Str(url)}));
}
// A one-colour movie that runs `actions` in its frame.
inline std::string MovieWith(const Code& actions, std::uint8_t r = 0x20, std::uint8_t g = 0x80,
                             std::uint8_t b = 0x40) {
  return SwfMovie(10, 200, 150).Background({r, g, b}).Actions(actions).ShowFrame().Bytes();
}

}  // namespace tiny
