#pragma once
// Raw GObject/WebKit C callbacks must never let an exception unwind through C
// frames: every one is wrapped here and forwards what escapes to the
// application's handler.
#include <exception>
#include <type_traits>

#include "platform/ExceptionHandler.h"

// Runs f(); an exception that escapes goes to appEventsException and, for a
// callable with a result, the fallback value is returned.
template <class F>
void Guarded(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    appEventsException(std::current_exception());
  }
}

template <class F, class R>
R Guarded(F&& f, R fallback) noexcept {
  try {
    return f();
  } catch (...) {
    appEventsException(std::current_exception());
  }
  return fallback;
}

// Connects a C++ callable to a GObject signal. The callable receives the
// signal's arguments after the instance; exceptions are guarded. The returned
// connection disconnects on destruction.
#include <glib-object.h>

#include <memory>

#include "platform/GObjectPtr.h"

namespace guarded_detail {
template <class Sig>
struct Thunk;
template <class R, class... A>
struct Thunk<R(A...)> {
  template <class F>
  static R call(gpointer instance, A... args, gpointer data) {
    (void)instance;
    auto* f = static_cast<F*>(data);
    if constexpr (std::is_void_v<R>)
      Guarded([&] { (*f)(args...); });
    else
      return Guarded([&]() -> R { return (*f)(args...); }, R());
  }
};
}  // namespace guarded_detail

// Sig is the signal's C signature without the instance and user-data
// parameters, e.g. void(WebKitLoadEvent) for "load-changed".
template <class Sig, class F>
SignalConnection ConnectGuarded(gpointer instance, const char* signal, F f) {
  auto* heap = new F(std::move(f));
  gulong id = g_signal_connect_data(
      instance, signal, G_CALLBACK((&guarded_detail::Thunk<Sig>::template call<F>)), heap,
      [](gpointer data, GClosure*) { delete static_cast<F*>(data); }, GConnectFlags(0));
  return SignalConnection(instance, id);
}
