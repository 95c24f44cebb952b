#pragma once
// One synchronous HTTP GET for a worker thread.
#include <gio/gio.h>

#include <chrono>
#include <cstddef>
#include <string>

struct HttpGetResult {
  // The answer arrived whole (head and body); false on a bad address, a
  // failed connection, a time-out, cancellation or a body over the limit.
  bool complete = false;
  unsigned status = 0;
  // The charset parameter of the answer's Content-Type ("" when none).
  std::string charset;
  // The body as it came: no content coding is asked for or undone.
  std::string body;
};

struct HttpGetTimeouts {
  // Socket I/O, connecting included.
  std::chrono::seconds connect{10};
  // The whole exchange.
  std::chrono::milliseconds total{30000};
};

// Sends a GET for `address` (http or https only) with libsoup and returns
// when the exchange has ended. The session is made, used and released on the
// calling thread under a main context of its own, with the system proxy
// settings. `cancellable` (may be null) lets another thread abandon the
// request at any time. A body longer than `maxBody` bytes is not read on:
// the exchange fails.
inline constexpr std::size_t kHttpGetMaxBody = 1 << 20;
HttpGetResult HttpGet(const std::string& address, GCancellable* cancellable, HttpGetTimeouts timeouts = {},
                      std::size_t maxBody = kHttpGetMaxBody);
