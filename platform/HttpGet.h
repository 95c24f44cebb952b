#pragma once
// One synchronous HTTP GET for a worker thread.
#include <gio/gio.h>

#include <chrono>
#include <string>

struct HttpGetResult {
  // The answer arrived whole (head and body); false on a bad address, a
  // failed connection, a time-out or cancellation.
  bool complete = false;
  unsigned status = 0;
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
// request at any time.
HttpGetResult HttpGet(const std::string& address, GCancellable* cancellable, HttpGetTimeouts timeouts = {});
