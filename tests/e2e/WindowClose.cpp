/*
 * Sends one client message over a display connection of its own, opened and closed within the
 * call. The Xlib functions are looked up by name, and nothing is sent unless all of them are
 * found. The library handle is released last, after the connection made through it is closed.
 */
#include "tests/e2e/WindowClose.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

// libX11 is loaded at run time: the test binary links no X library.
bool RequestWindowClose(unsigned long window) {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
  auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
  auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(lib, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XFlush"));
  auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
  bool ok = false;
  if (open && atom && send && flush && close) {
    if (Display* d = open(nullptr)) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window;
      e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(atom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      // A nonzero status means the event was put into wire form, not that the window has closed;
      // callers have to wait for that themselves.
      ok = send(d, window, False, NoEventMask, &e) != 0;
      flush(d);
      close(d);
    }
  }
  dlclose(lib);
  return ok;
}
