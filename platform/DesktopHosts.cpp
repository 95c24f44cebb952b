/*
 * Answers requests for the orvix: hosts that bring desktop content into a page: a movie from disk,
 * the start page, and bundles, which go on to ServeBundle. Issuing a token enters a path, the
 * file's checked facts and one view in a table kept for the whole run; a later request names the
 * token and is served only to that view. The start page is read from disk again for each request
 * and filled in before it is sent. Table and start page settings are shared without a lock, so
 * their callers must stay on one thread.
 */
#include "platform/DesktopHosts.h"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/BundleHost.h"
#include "platform/GObjectPtr.h"
#include "platform/OrvixScheme.h"
#include "platform/PlayerViews.h"
#include "platform/StartPage.h"

namespace {

// The view is held weakly, so an entry does not keep a closed view alive; once the view has gone,
// lock() gives null and the token is refused.
struct LocalMovie {
  GWeakPtr<WebKitWebView> view;
  std::string path;
  MovieFileFacts facts;
};

// Entries are added by IssueLocalMovieToken and not erased, so a page can ask for its movie again
// with the same token.
std::map<std::string, LocalMovie>& Movies() {
  static std::map<std::string, LocalMovie> movies;
  return movies;
}

struct StartPage {
  std::string file, configPath;
  std::function<bool(WebKitWebView*)> isHomeTab;
};

StartPage& Start() {
  static StartPage page;
  return page;
}

// Each byte becomes two digits, the high half first: 0x3f gives 3 and 15, so "3f".
std::string NewToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so the loop goes on behind those already there.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw std::runtime_error("no random bytes for a movie token");
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

void Respond(WebKitURISchemeRequest* request, const OrvixResource& res, GInputStream* stream, gint64 size) {
  auto response = GObjectPtr<WebKitURISchemeResponse>::Adopt(webkit_uri_scheme_response_new(stream, size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), res.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : res.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  // Set after the resource's own headers, so the true length replaces one that they may carry.
  soup_message_headers_set_content_length(headers, size);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void ServeLocal(WebKitURISchemeRequest* request, const OrvixResource& res) {
  auto it = Movies().find(res.file);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (it == Movies().end()) return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  // The strong reference keeps the view alive while it is compared.
  auto owner = it->second.view.lock();
  if (!view || !owner || owner.get() != view) return RefuseOrvixRequest(request, G_IO_ERROR_PERMISSION_DENIED);
  int fd = OpenSameMovieFile(it->second.path, it->second.facts);
  if (fd < 0) return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  // The size is the offset of the file's end. The stream reads from the descriptor's current
  // offset, so without the rewind it would deliver nothing.
  const off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  // TRUE hands the descriptor to the stream, which closes it when it goes.
  auto stream = GObjectPtr<GInputStream>::Adopt(g_unix_input_stream_new(fd, TRUE));
  Respond(request, res, stream.get(), size);
}

void ServeStart(WebKitURISchemeRequest* request, const OrvixResource& res) {
  const StartPage& start = Start();
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // Until SetStartPage has supplied isHomeTab, no view gets the page.
  if (!view || !start.isHomeTab || !start.isHomeTab(view))
    return RefuseOrvixRequest(request, G_IO_ERROR_PERMISSION_DENIED);
  std::ifstream in(start.file, std::ios::binary);
  if (!in) return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  std::ostringstream page;
  page << in.rdbuf();
  std::string text = StartPageText(page.str(), start.configPath);
  // g_bytes_new copies the text and the stream takes its own reference to the bytes, so both may
  // go before WebKit has finished reading.
  auto bytes = g_bytes_new(text.data(), text.size());
  auto stream = GObjectPtr<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  Respond(request, res, stream.get(), static_cast<gint64>(text.size()));
}

}  // namespace

std::string IssueLocalMovieToken(WebKitWebView* view, const std::string& path, const MovieFileFacts& facts) {
  std::string token;
  // Drawn again while the token is taken, because the assignment below would otherwise replace
  // another view's movie.
  do token = NewToken();
  while (Movies().count(token));
  Movies()[token] = LocalMovie{GWeakPtr<WebKitWebView>(view), path, facts};
  MakePlayerView(view);
  return token;
}

void SetStartPage(std::string file, std::string configPath, std::function<bool(WebKitWebView*)> isHomeTab) {
  Start() = StartPage{std::move(file), std::move(configPath), std::move(isHomeTab)};
}

std::string NewDesktopToken() { return NewToken(); }

void RespondWithStream(WebKitURISchemeRequest* request, const OrvixResource& res, GInputStream* stream, gint64 size) {
  Respond(request, res, stream, size);
}

void ServeDesktopHost(WebKitURISchemeRequest* request, const OrvixResource& res) {
  if (res.host == OrvixHost::Local) return ServeLocal(request, res);
  if (res.host == OrvixHost::Start) return ServeStart(request, res);
  if (res.host == OrvixHost::Bundle) return ServeBundle(request, res);
  RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
}
