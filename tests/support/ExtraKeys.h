#pragma once
// Keys for characters that the test display's keyboard layout lacks
// (Chinese, full-width letters), so that xdotool types them as keys of the
// layout, as a keyboard with them would. xdotool's own way, a spare key
// remapped for each character and mapped back at once, races with the
// program reading the changed layout: the program then sees a key of no
// character.
#include <cstdint>
#include <string>
#include <vector>

class ScopedExtraKeys {
 public:
  // Gives each character of `utf8` that the layout lacks a spare key of its
  // own on the display in DISPLAY, for as long as this lives.
  explicit ScopedExtraKeys(const std::string& utf8);
  ~ScopedExtraKeys();
  ScopedExtraKeys(const ScopedExtraKeys&) = delete;
  ScopedExtraKeys& operator=(const ScopedExtraKeys&) = delete;
  // Every character has its key.
  bool ok() const { return ok_; }
  // The X key symbols given keys (a program may wait until its layout has
  // them).
  const std::vector<std::uint32_t>& Keysyms() const { return keysyms_; }

 private:
  std::vector<int> keycodes_;  // taken, to be freed again
  std::vector<std::uint32_t> keysyms_;
  bool ok_ = false;
};

// The X key symbol of a Unicode character.
std::uint32_t KeysymOf(char32_t c);
