#pragma once
// Asks an X window to close the way a window manager's close button does:
// a WM_DELETE_WINDOW message. False when the display cannot be reached.
bool RequestWindowClose(unsigned long window);
