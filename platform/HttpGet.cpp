#include "platform/HttpGet.h"

#include <libsoup/soup.h>

#include <optional>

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

// One asynchronous step, run to its end on the exchange's own context: the
// callback always comes, also after cancellation.
struct Step {
  GAsyncResult* result = nullptr;
  static void Done(GObject*, GAsyncResult* res, gpointer data) {
    static_cast<Step*>(data)->result = G_ASYNC_RESULT(g_object_ref(res));
  }
  void Wait(GMainContext* context) {
    while (!result) g_main_context_iteration(context, TRUE);
  }
  ~Step() {
    if (result) g_object_unref(result);
  }
};

// The body, read while it stays within `maxBody`; nothing when the stream
// fails, is cancelled or goes on past the limit.
std::optional<std::string> ReadBody(GInputStream* stream, std::size_t maxBody, GCancellable* stop,
                                    GMainContext* context) {
  std::string body;
  char buffer[16384];
  for (;;) {
    Step step;
    g_input_stream_read_async(stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, stop, &Step::Done, &step);
    step.Wait(context);
    GError* error = nullptr;
    const gssize n = g_input_stream_read_finish(stream, step.result, &error);
    if (error) g_error_free(error);
    if (n < 0) return std::nullopt;
    if (n == 0) return body;
    if (body.size() + std::size_t(n) > maxBody) return std::nullopt;
    body.append(buffer, std::size_t(n));
  }
}

std::string CharsetOf(SoupMessage* message) {
  GHashTable* params = nullptr;
  soup_message_headers_get_content_type(soup_message_get_response_headers(message), &params);
  std::string charset;
  if (params) {
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(params, "charset"))) charset = value;
    g_hash_table_destroy(params);
  }
  return charset;
}

}  // namespace

HttpGetResult HttpGet(const std::string& address, GCancellable* cancellable, HttpGetTimeouts timeouts,
                      std::size_t maxBody) {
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
    // The body is taken as it comes: no compressed answer is asked for or
    // unpacked, so what is read is what the limit counts.
    soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);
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

      Step sent;
      soup_session_send_async(session.get(), message.get(), G_PRIORITY_DEFAULT, stop.get(), &Step::Done, &sent);
      sent.Wait(context);
      auto stream = GObjectPtr<GInputStream>::Adopt(
          soup_session_send_finish(session.get(), sent.result, nullptr));
      if (stream) {
        std::optional<std::string> body = ReadBody(stream.get(), maxBody, stop.get(), context);
        if (body) {
          result.complete = true;
          result.status = soup_message_get_status(message.get());
          result.charset = CharsetOf(message.get());
          result.body = std::move(*body);
        }
        // Closing an unfinished body would read the rest of it first: stop
        // beforehand, so the connection is simply dropped.
        g_cancellable_cancel(stop.get());
        g_input_stream_close(stream.get(), stop.get(), nullptr);
      }

      g_source_destroy(timer);
      g_source_unref(timer);
      if (watch) {
        g_source_destroy(watch);
        g_source_unref(watch);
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
