/*
 * Unpacks an opened bundle to disk and answers the requests its player page makes for it.
 * IssueBundleToken must come first: it files the bundle under a new token tied to one view, and
 * ServeBundle then looks that token up for each request. The table's entry shares ownership of the
 * bundle, so the unpacked folder stays at least until the view goes and ViewGone erases the entry.
 */
#include "platform/BundleHost.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "bundle/BundleFiles.h"
#include "bundle/BundlePlay.h"
#include "library/Leftovers.h"
#include "platform/DesktopHosts.h"
#include "platform/GObjectPtr.h"
#include "platform/OrvixScheme.h"
#include "platform/PlayerViews.h"
#include "tabs/MovieSaves.h"

namespace {

// The view is held weakly, so that an entry doesn't keep its own tab alive; the bundle is held
// strongly.
struct Served {
  GWeakPtr<WebKitWebView> view;
  std::shared_ptr<const OpenedBundle> bundle;
};

// Never destroyed: a view may still be let go while the program ends. An
// unpacked copy whose view outlives the program goes at the next start.
std::map<std::string, Served>& Bundles() {
  static auto* bundles = new std::map<std::string, Served>;
  return *bundles;
}

// A view that goes takes its bundles with it.
void ViewGone(gpointer token, GObject*) {
  // The string was allocated for this one notification, which therefore frees it.
  auto* t = static_cast<std::string*>(token);
  Bundles().erase(*t);
  delete t;
}

constexpr std::string_view kMovieType = "application/x-shockwave-flash";

}  // namespace

OpenedBundle::OpenedBundle(const RuffleBundle& bundle, std::string given, const std::string& flashFolder)
    : given_(std::move(given)), info_(bundle.Info()), files_(bundle.Files()) {
  // mkdtemp overwrites the six X in place, so the pattern afterwards holds the real folder name.
  std::string pattern = flashFolder + std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (!mkdtemp(pattern.data())) ThrowErrno(errno, "Cannot unpack the bundle into " + flashFolder);
  holder_ = pattern;
  content_ = holder_ + "/content";
  // A constructor that throws gets no destructor call, so the folder has to be removed here before
  // the error goes on.
  try {
    bundle.ExtractTo(content_);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove_all(holder_, ec);
    throw;
  }
  const std::string movie = BundleMovieAddress(info_);
  for (const auto& [key, value] : bundle.Saves())
    if (IsSaveKeyOf(movie, key)) saves_.emplace(key, value);
}

OpenedBundle::~OpenedBundle() {
  std::error_code ec;
  std::filesystem::remove_all(holder_, ec);  // never follows a link
}

std::string IssueBundleToken(WebKitWebView* view, std::shared_ptr<const OpenedBundle> bundle) {
  std::string token;
  do token = NewDesktopToken();
  while (Bundles().count(token));
  Bundles()[token] = Served{GWeakPtr<WebKitWebView>(view), std::move(bundle)};
  // One weak reference per token: a view given two bundles gets two notifications, each erasing
  // its own entry.
  g_object_weak_ref(G_OBJECT(view), ViewGone, new std::string(token));
  // The tab shows the player page, and reads no kept game.
  MakePlayerView(view);
  return token;
}

std::string OpenedBundleAddress(const std::string& token) { return "orvix://player/swf.htm?bundle=" + token; }

void ServeBundle(WebKitURISchemeRequest* request, const OrvixResource& resource) {
  OrvixResource res = resource;
  // The file part begins with the 32 characters of the token; the rest keeps its leading '/'. It
  // must be at least that long, as substr throws beyond the end.
  const std::string token = res.file.substr(0, 32), rest = res.file.substr(32);
  auto it = Bundles().find(token);
  if (it == Bundles().end()) return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto owner = it->second.view.lock();
  // Knowing the token is not enough: the request must come from the very view it was issued for.
  if (!view || !owner || owner.get() != view) return RefuseOrvixRequest(request, G_IO_ERROR_PERMISSION_DENIED);
  const OpenedBundle& bundle = *it->second.bundle;

  if (rest == "/options.json") {
    const std::string text = BundlePlayerOptions(bundle.Info(), bundle.Saves());
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    auto stream = GObjectPtr<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, which are a copy of the text.
    g_bytes_unref(bytes);
    return RespondWithStream(request, res, stream.get(), static_cast<gint64>(text.size()));
  }
  // "/at/<address>"
  std::optional<std::string> path = BundleFileFor(bundle.Info(), rest.substr(4));
  if (!path) return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  UniqueFd root(open(bundle.Content().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Without O_NONBLOCK, opening a named pipe could wait forever for a writer, before the check for
  // a regular file gets to refuse it.
  UniqueFd fd(root ? OpenBelow(root.get(), *path, O_RDONLY | O_NONBLOCK | O_NOCTTY) : -1);
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return RefuseOrvixRequest(request, G_IO_ERROR_NOT_FOUND);
  // The bundle's main movie goes out as Flash whatever type the resource came with.
  if (*path == bundle.Info().target.path) SetContentType(res, std::string(kMovieType));
  // The flag was only for opening; the stream gets a descriptor in ordinary blocking mode.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // release() gives up the descriptor and TRUE makes the stream close it, so it is closed once.
  auto stream = GObjectPtr<GInputStream>::Adopt(g_unix_input_stream_new(fd.release(), TRUE));
  RespondWithStream(request, res, stream.get(), static_cast<gint64>(st.st_size));
}
