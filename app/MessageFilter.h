#pragma once
// The application's event filter: every GDK event of the program passes here
// before GTK dispatches it. The boss key, the side list's mouse, the
// swallowed right button, the fold bar reveal and the game pages' reload key
// are handled here; everything else goes on untouched.
#include <gdk/gdk.h>

#include <functional>

#include "app/EventRules.h"

// The side list's mouse handling; true when it took the event (which then is
// not dispatched). Until it is set the side list's events go on untouched.
extern std::function<bool(GdkEvent*)> OnSideListMouse;
// The fold bar reveal rule, for pointer motion over the main window while the
// side list is folded.
extern std::function<void(GdkEventMotion*)> OnFoldBarMotion;

// The handler given to gdk_event_handler_set.
void appEventsMessage(GdkEvent* Msg, gpointer data);
// Installs the filter over MainForm; RemoveMessageFilter gives the events
// back to GTK directly.
void InstallMessageFilter();
void RemoveMessageFilter();

// The description of a GDK event the rules decide on (MainForm's areas).
EventInfo DescribeEvent(GdkEvent* event);
// Whether a modal dialog or menu of the program holds the input.
bool ModalLoopRunning();
