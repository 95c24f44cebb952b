#pragma once
// The keys of a game page that go to the browser's accelerator handling, as
// the virtual-key codes of the old keyboard interface. Digits, arrows,
// Backspace and most letters never do: the page keeps them for itself.
namespace vk {
constexpr unsigned Back = 8, Tab = 9, Return = 13, Escape = 27, Space = 32, Left = 37, Up = 38, Right = 39,
                   Down = 40, Delete = 46, Zero = 48, A = 65, B = 66, Apps = 93, Numpad0 = 96, F1 = 112,
                   F5 = 116, F24 = 135;
}  // namespace vk

// The virtual-key code of an X keysym (the key's unshifted symbol); 0 for a
// key without one.
unsigned VirtualKeyFromKeysym(unsigned keysym);

// Key-down and key-up messages of these codes skip accelerator translation.
bool IsExcludedKey(unsigned virtualKey);

// What the browser's accelerator translation does with a key press.
enum class Accelerator { None, Reload };
Accelerator AcceleratorOf(unsigned virtualKey);
