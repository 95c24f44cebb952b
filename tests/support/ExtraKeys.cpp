/*
 * Gives unused keycodes of the X server the symbols of missing characters, and clears them again.
 * The constructor reads the whole key map, separates used symbols from empty keycodes and passes
 * the missing symbols to Map; the destructor passes the same keycodes with NoSymbol. The server
 * holds the map, not a connection, so each opens its own, and DISPLAY must name the same server
 * both times.
 */
#include "tests/support/ExtraKeys.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <glib.h>

#include <algorithm>

namespace {

// libX11 at run time, as the end-to-end tests take it: the support library
// links no X library.
struct Xlib {
  // Must stay the first member: the pointers below are initialised in declaration order, and Get
  // reads lib.
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* Get(const char* name) const {
    return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
  }
  decltype(&XOpenDisplay) open = Get<decltype(XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) close = Get<decltype(XCloseDisplay)>("XCloseDisplay");
  decltype(&XDisplayKeycodes) keycodes = Get<decltype(XDisplayKeycodes)>("XDisplayKeycodes");
  decltype(&XGetKeyboardMapping) mapping = Get<decltype(XGetKeyboardMapping)>("XGetKeyboardMapping");
  decltype(&XChangeKeyboardMapping) change = Get<decltype(XChangeKeyboardMapping)>("XChangeKeyboardMapping");
  decltype(&XFree) free = Get<decltype(XFree)>("XFree");
  decltype(&XSync) sync = Get<decltype(XSync)>("XSync");
  bool ok() const { return open && close && keycodes && mapping && change && free && sync; }
  ~Xlib() {
    if (lib) dlclose(lib);
  }
};

// Maps `keycodes` to `keysyms` (NoSymbol: unmaps them), one symbol each.
bool Map(const Xlib& x, Display* d, const std::vector<int>& keycodes, const std::vector<KeySym>& keysyms) {
  for (std::size_t i = 0; i < keycodes.size(); ++i) {
    KeySym sym = keysyms[i];
    x.change(d, keycodes[i], 1, &sym, 1);
  }
  // Waits until the server has handled the requests, so the new map is in force when Map returns.
  x.sync(d, False);
  return true;
}

}  // namespace

// For example, U+00E9 stays 0xE9, while U+4E2D becomes 0x1004E2D.
std::uint32_t KeysymOf(char32_t c) {
  // Latin-1 has symbols of its own number; the rest are Unicode's plus
  // 0x1000000.
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF) ? c : 0x1000000 + c;
}

ScopedExtraKeys::ScopedExtraKeys(const std::string& utf8) {
  Xlib x;
  if (!x.ok() || !g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) return;
  Display* d = x.open(nullptr);
  if (!d) return;
  int low = 0, high = 0;
  x.keycodes(d, &low, &high);
  int per = 0;
  KeySym* map = x.mapping(d, static_cast<KeyCode>(low), high - low + 1, &per);
  if (!map) {
    x.close(d);
    return;
  }
  std::vector<KeySym> present, wanted;
  std::vector<int> spare;
  for (int k = low; k <= high; ++k) {
    // The map is one flat array with `per` symbols for each keycode: with low 8 and per 7, keycode
    // 10 starts at index 14.
    const KeySym* syms = map + (k - low) * per;
    if (std::all_of(syms, syms + per, [](KeySym s) { return s == NoSymbol; }))
      spare.push_back(k);
    else
      present.insert(present.end(), syms, syms + per);
  }
  x.free(map);
  for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
    const KeySym sym = KeysymOf(g_utf8_get_char(p));
    if (std::find(present.begin(), present.end(), sym) == present.end() &&
        std::find(wanted.begin(), wanted.end(), sym) == wanted.end())
      wanted.push_back(sym);
  }
  // All or nothing: with too few spare keys the layout is left alone and ok_ stays false. When no
  // symbol is missing, ok_ becomes true and keycodes_ stays empty.
  if (wanted.size() <= spare.size()) {
    keycodes_.assign(spare.begin(), spare.begin() + static_cast<std::ptrdiff_t>(wanted.size()));
    ok_ = Map(x, d, keycodes_, wanted);
    for (KeySym s : wanted) keysyms_.push_back(static_cast<std::uint32_t>(s));
  }
  x.close(d);
}

ScopedExtraKeys::~ScopedExtraKeys() {
  if (keycodes_.empty()) return;
  Xlib x;
  if (!x.ok()) return;
  if (Display* d = x.open(nullptr)) {
    Map(x, d, keycodes_, std::vector<KeySym>(keycodes_.size(), NoSymbol));
    x.close(d);
  }
}
