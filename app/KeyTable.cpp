/*
 * Translates X keysyms into the virtual-key codes the event rules compare, and says which codes
 * act as accelerators. Unbroken runs of keysyms are mapped by their offset, single keys by a
 * switch, and 0 stands for a key with no mapping.
 */
#include "app/KeyTable.h"

namespace {
// X keysyms (X11/keysymdef.h); the core includes no X header.
constexpr unsigned XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Return = 0xff0d, XK_Escape = 0xff1b,
                   XK_Left = 0xff51, XK_Down = 0xff54, XK_Delete = 0xffff, XK_Menu = 0xff67,
                   XK_KP_Enter = 0xff8d, XK_KP_Left = 0xff96, XK_KP_Down = 0xff99, XK_KP_Delete = 0xff9f,
                   XK_KP_0 = 0xffb0, XK_KP_9 = 0xffb9, XK_F1 = 0xffbe, XK_F24 = 0xffd5,
                   XK_ISO_Left_Tab = 0xfe20;
}  // namespace

unsigned VirtualKeyFromKeysym(unsigned k) {
  // Both cases give one code, so Shift or Caps Lock does not change a shortcut: 'w' and 'W' both
  // become A + 22.
  if (k >= 'a' && k <= 'z') return vk::A + (k - 'a');
  if (k >= 'A' && k <= 'Z') return vk::A + (k - 'A');
  if (k >= '0' && k <= '9') return vk::Zero + (k - '0');
  if (k == ' ') return vk::Space;
  // The run is Left, Up, Right, Down: Right, 0xff53, becomes Left + 2.
  if (k >= XK_Left && k <= XK_Down) return vk::Left + (k - XK_Left);
  if (k >= XK_KP_Left && k <= XK_KP_Down) return vk::Left + (k - XK_KP_Left);
  if (k >= XK_KP_0 && k <= XK_KP_9) return vk::Numpad0 + (k - XK_KP_0);
  if (k >= XK_F1 && k <= XK_F24) return vk::F1 + (k - XK_F1);
  switch (k) {
    case XK_BackSpace:
      return vk::Back;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return vk::Tab;
    case XK_Return:
    case XK_KP_Enter:
      return vk::Return;
    case XK_Escape:
      return vk::Escape;
    case XK_Delete:
    case XK_KP_Delete:
      return vk::Delete;
    case XK_Menu:
      return vk::Apps;
    default:
      return 0;
  }
}

bool IsExcludedKey(unsigned c) {
  return c == 8 || (c >= 37 && c <= 40) || (c >= 48 && c <= 57) || (c >= 68 && c <= 85) || c == 87 ||
         c == 89 || c == 90;
}

Accelerator AcceleratorOf(unsigned virtualKey) {
  // Exclusion is tested first, so a code listed there cannot become an accelerator even if a case
  // for it is added below.
  if (IsExcludedKey(virtualKey)) return Accelerator::None;
  return virtualKey == vk::F5 ? Accelerator::Reload : Accelerator::None;
}
