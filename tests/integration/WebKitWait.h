#pragma once
// Waiting on raw WebKit views in integration tests: the GLib main loop runs
// until the awaited event arrives, 30 s at most. Header-only, since the test
// support library is also linked into the display-less unit tests.
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/GObjectPtr.h"
#include "pages/SideContract.h"
#include "platform/GuardedCallback.h"
#include "tests/integration/GtkPump.h"

struct LoadOutcome {
  bool finished = false;  // the load ended (after a failure too)
  bool failed = false;
  std::string error;  // message of the failure
  bool ok() const { return finished && !failed; }
};

// Waits for the end of the load the view has started (call it right after
// starting one: a view that is not loading never finishes). A failed load
// shows no error page, so the view can take the next load at once.
inline LoadOutcome WaitForLoad(WebKitWebView* view,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  LoadOutcome out;
  SignalConnection changed =
      ConnectGuarded<void(WebKitLoadEvent)>(view, "load-changed", [&](WebKitLoadEvent e) {
        if (e == WEBKIT_LOAD_FINISHED) out.finished = true;
      });
  SignalConnection failed = ConnectGuarded<gboolean(WebKitLoadEvent, gchar*, GError*)>(
      view, "load-failed", [&](WebKitLoadEvent, gchar*, GError* error) {
        out.failed = true;
        out.error = error ? error->message : "";
        return TRUE;
      });
  PumpUntil([&] { return out.finished; }, timeout);
  return out;
}

inline LoadOutcome LoadAndWait(WebKitWebView* view, const std::string& uri,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  webkit_web_view_load_uri(view, uri.c_str());
  return WaitForLoad(view, timeout);
}

struct JsOutcome {
  bool done = false;  // an answer came within the time
  bool ok = false;    // the script returned (its promise resolved)
  std::string value;  // a string result as it is, anything else as JSON
  std::string error;  // the exception's message
};

// Runs `body` as the body of an async function in the page's world of the
// top frame and waits for its result, promises awaited.
inline JsOutcome RunJs(WebKitWebView* view, const std::string& body,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  // Shared with the callback, which may come after a time-out.
  auto out = std::make_shared<JsOutcome>();
  auto cancel = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
  auto* keep = new std::shared_ptr<JsOutcome>(out);
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, cancel.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<JsOutcome>> o(static_cast<std::shared_ptr<JsOutcome>*>(data));
        JsOutcome& r = **o;
        GError* error = nullptr;
        JSCValue* v =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        r.done = true;
        if (!v) {
          r.error = error ? error->message : "no result";
          if (error) g_error_free(error);
          return;
        }
        r.ok = true;
        char* s = jsc_value_is_string(v) ? jsc_value_to_string(v) : jsc_value_to_json(v, 0);
        r.value = s ? s : "undefined";
        g_free(s);
        g_object_unref(v);
      },
      keep);
  if (!PumpUntil([&] { return out->done; }, timeout)) {
    g_cancellable_cancel(cancel.get());
    return JsOutcome{false, false, "", "timed out"};
  }
  return *out;
}

// Clicks the middle of the first element matching `selector` in the view's
// page with the real pointer, as the user clicks it; false when the element
// is not on the screen.
inline bool ClickElement(WebKitWebView* view, const std::string& selector) {
  JsOutcome at = RunJs(view, "const e = document.querySelector(" + JsString(selector) +
                                 "); const r = e ? e.getBoundingClientRect() : {width: 0};"
                                 " return r.width > 0 && r.height > 0 ? Math.round(r.left + r.width / 2) + ','"
                                 " + Math.round(r.top + r.height / 2) : '';");
  auto comma = at.value.find(',');
  if (!at.ok || comma == std::string::npos) return false;
  return ClickWidget(GTK_WIDGET(view), std::stoi(at.value.substr(0, comma)), std::stoi(at.value.substr(comma + 1)));
}
