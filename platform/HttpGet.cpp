#include "platform/HttpGet.h"

#include <libsoup/soup.h>

#include "platform/GObjectPtr.h"

namespace {

// Whether libsoup accepts the address: an absolute http(s) address with a host.
bool IsHttpAddress(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
            host && *host;
  g_uri_unref(uri);
  return ok;
}

gboolean CancelOnTimeout(gpointer stop) {
  g_cancellable_cancel(static_cast<GCancellable*>(stop));
  return G_SOURCE_REMOVE;
}

gboolean CancelWithCaller(GCancellable*, gpointer stop) {
  g_cancellable_cancel(static_cast<GCancellable*>(stop));
  return G_SOURCE_REMOVE;
}

struct Exchange {
  GBytes* body = nullptr;
  bool done = false;
};

}  // namespace

HttpGetResult HttpGet(const std::string& address, GCancellable* cancellable, HttpGetTimeouts timeouts) {
  HttpGetResult result;
  if (!IsHttpAddress(address)) return result;
  if (cancellable && g_cancellable_is_cancelled(cancellable)) return result;

  // A context of this thread's own: libsoup runs the exchange's I/O in the
  // thread-default context of the thread that sends it.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  {
    auto session = GObjectPtr<SoupSession>::Adopt(
        soup_session_new_with_options("timeout", guint(timeouts.connect.count()), "proxy-resolver",
                                      g_proxy_resolver_get_default(), nullptr));
    auto message = GObjectPtr<SoupMessage>::Adopt(soup_message_new("GET", address.c_str()));
    if (message) {
      // Our own cancellable ends the exchange on the total time-out or when
      // the caller's is cancelled; both are watched from this context.
      auto stop = GObjectPtr<GCancellable>::Adopt(g_cancellable_new());
      GSource* timer = g_timeout_source_new(guint(timeouts.total.count()));
      g_source_set_callback(timer, CancelOnTimeout, stop.get(), nullptr);
      g_source_attach(timer, context);
      GSource* watch = nullptr;
      if (cancellable) {
        watch = g_cancellable_source_new(cancellable);
        g_source_set_callback(watch, G_SOURCE_FUNC(CancelWithCaller), stop.get(), nullptr);
        g_source_attach(watch, context);
      }

      Exchange exchange;
      soup_session_send_and_read_async(
          session.get(), message.get(), G_PRIORITY_DEFAULT, stop.get(),
          [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* ex = static_cast<Exchange*>(data);
            GError* error = nullptr;
            ex->body = soup_session_send_and_read_finish(SOUP_SESSION(source), res, &error);
            if (error) g_error_free(error);
            ex->done = true;
          },
          &exchange);
      // The callback always comes, also after cancellation.
      while (!exchange.done) g_main_context_iteration(context, TRUE);

      g_source_destroy(timer);
      g_source_unref(timer);
      if (watch) {
        g_source_destroy(watch);
        g_source_unref(watch);
      }
      if (exchange.body) {
        result.complete = true;
        result.status = soup_message_get_status(message.get());
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(exchange.body, &size));
        result.body.assign(data ? data : "", size);
        g_bytes_unref(exchange.body);
      }
    }
    soup_session_abort(session.get());
  }
  // Let the session finish closing its connections before the context goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}
