/*
 * Brings a bundle into the program in two ways: playing it in a new tab, and keeping the game of
 * such a tab among the downloaded ones. OpenBundleInTab unpacks the bundle, issues a token for the
 * tab's view and leaves the opened bundle on the page. KeepOpenedBundle later takes it from there,
 * has FetchBundleGame copy its files into a staging folder in the layout of a download, stores the
 * result and lists it. The list is saved last, and a failure there removes the stored game again.
 */
#include "library/BundleImport.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/DesktopOpen.h"
#include "app/F_MainForm.h"
#include "app/MessageBox.h"
#include "bundle/BundleFiles.h"
#include "bundle/BundlePlay.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "library/DownloadFailure.h"
#include "library/GameLibrary.h"
#include "library/KeptGame.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"
#include "platform/BundleHost.h"

namespace {

std::string Shown(const std::string& path) {
  gchar* shown = g_filename_display_name(path.c_str());
  std::string s = shown;
  g_free(shown);
  return s;
}

// Copies the file `path` of the unpacked content `root` to the new file
// `target`, never through a link; its SHA-256 as 64 hex digits.
std::string CopyOut(int root, const std::string& path, const std::string& target) {
  // O_NONBLOCK keeps the open from hanging on a FIFO; the fstat below then turns away whatever is
  // not a regular file.
  UniqueFd in(OpenBelow(root, path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (!in || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
    ThrowErrno(in ? EINVAL : errno, "Cannot read the bundle's " + path);
  // The flag was needed just for the open, so reading goes on in ordinary blocking mode.
  fcntl(in.get(), F_SETFL, fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
  // O_EXCL makes an existing target an error, so two files given the same name cannot overwrite
  // each other.
  UniqueFd out(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) ThrowErrno(errno, "Cannot write " + target);
  std::unique_ptr<GChecksum, void (*)(GChecksum*)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, "Cannot read the bundle's " + path);
    if (n == 0) break;
    // The digest is taken from the same buffer that is written, so it describes the copied bytes
    // without a second pass over the file.
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(buffer.data()), n);
    if (!WriteAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) ThrowErrno(errno, "Cannot write " + target);
  }
  // A write error the system reports late surfaces here, before the digest is handed out.
  if (fsync(out.get()) != 0) ThrowErrno(errno, "Cannot write " + target);
  return g_checksum_get_string(sum.get());
}

// A hidden folder of the movies folder, removed with what it holds.
class Staging {
 public:
  explicit Staging(const std::string& flash) {
    std::string pattern = flash + std::string(kDownloadFolderPrefix) + "XXXXXX";
    if (!mkdtemp(pattern.data())) ThrowErrno(errno, "Cannot write into " + flash);
    path_ = pattern + "/";
  }
  ~Staging() {
    std::error_code ec;
    // The error_code overload reports failure without a filesystem exception, which must not leave
    // a destructor; a folder that cannot be removed stays behind.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Marks the library as busy for as long as it lasts.
class Underway {
 public:
  explicit Underway(bool& flag) : flag_(flag) { flag_ = true; }
  ~Underway() { flag_ = false; }
  Underway(const Underway&) = delete;
  Underway& operator=(const Underway&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void OpenBundleInTab(TMainForm& form, const OpenTarget& t) {
  if (!form.pager_games || !t.bundle) return;
  const std::string shown = Shown(t.path);
  std::shared_ptr<const OpenedBundle> opened;
  try {
    // The opened bundle is shared between the token's holder and the page, so it is built once and
    // neither has to outlive the other.
    opened = std::make_shared<const OpenedBundle>(*t.bundle, t.path, DataPath("Flash/"));
  } catch (const BundleRefused& e) {
    // The entry's name is put before the reason only when the refusal concerns a particular entry.
    const std::string reason = (e.Entry().empty() ? "" : "“" + e.Entry() + "” ") + e.Reason();
    TellRefusals({Fill(Tr("无法打开游戏包“%1”：%2。"), {shown, reason})});
    return;
  } catch (const std::system_error& e) {
    TellRefusals({Fill(Tr("无法打开游戏包“%1”：无法把它解包到游戏文件夹（%2）。"), {shown, e.code().message()})});
    return;
  }
  TWebPageEx* page = form.pager_games->AddPage("", true);
  // The token is this tab's alone: no other view can read the bundle with it.
  const std::string address = OpenedBundleAddress(IssueBundleToken(page->Browser->View(), opened));
  page->Browser->Navigate(address);
  // The navigation start has been raised inside Navigate: these stay.
  page->SetCaption(opened->Info().name);
  page->GameTitle = opened->Info().name;
  page->OpenedBundleGame = opened;
  page->OpenedAddress = address;
}

FetchedGame FetchBundleGame(const OpenedBundle& bundle, const std::string& folder) {
  const BundleInfo& info = bundle.Info();
  if (info.target.path.empty()) throw std::invalid_argument("The bundle's movie lies on the web");
  UniqueFd root(open(bundle.Content().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root) ThrowErrno(errno, "Cannot read the unpacked bundle " + bundle.Content());
  // The middle field, the folder of further files, stays empty for a game that has none; the loop
  // below creates it at the first such file.
  FetchedGame fetched{folder + "movie", "", ""};
  CopyOut(root.get(), info.target.path, fetched.movie);

  KeptGame game;
  game.movie = BundleMovieAddress(info);
  game.base = BundleBase(info);
  game.flashVars = FormatFlashVars(info.player.parameters);
  game.saves = bundle.Saves();
  for (const BundleFile& f : bundle.Files()) {
    if (f.path == info.target.path) continue;
    if (fetched.files.empty()) {
      fetched.files = folder + "files";
      if (mkdir(fetched.files.c_str(), 0755) != 0) ThrowErrno(errno, "Cannot write " + fetched.files);
    }
    KeptFile kept;
    kept.url = BundleAddressOf(info, f.path);
    // The number passed is that of files kept so far, so skipping the movie leaves no gap: the
    // first further file gets 0, the next 1.
    kept.name = KeptFileName(game.files.size(), kept.url);
    kept.size = f.size;
    kept.sha256 = CopyOut(root.get(), f.path, fetched.files + "/" + kept.name);
    game.files.push_back(std::move(kept));
  }
  // Always with its metadata: the movie's address keeps its saves.
  fetched.metadata = WriteKeptGame(game);
  return fetched;
}

void TGameLibrary::KeepOpenedBundle(TWebPageEx& page) {
  // The flag is cleared on each of the returns below, and also when an exception passes through.
  Underway underway(running_);
  const std::shared_ptr<const OpenedBundle> bundle = page.OpenedBundleGame;
  const std::string title = bundle->Info().name;
  // Asked beforehand because FetchBundleGame throws std::invalid_argument for such a bundle, which
  // the handler below does not catch.
  if (bundle->Info().target.path.empty()) {
    ShowMessageBox(Fill(Tr("游戏包“%1”的影片在网上，不在包里，不能下载。"), {title}), &form_);
    return;
  }
  const std::string stamp = DownloadStamp(clock_()), extension = ".swf";
  // Its movie comes from disk: any entry of its title may be it.
  std::optional<Taking> taking = ListTaking(title, std::nullopt, stamp, extension);
  if (!taking) return;
  TGameList& list = taking->list;
  // Nothing waits between reading the list and saving it.
  std::string name;
  try {
    // The staging folder lasts as long as this block, so it is removed both after storing and on
    // failure; the stored name outlives it.
    Staging staging(flash_);
    name = StoreFetchedGame(FetchBundleGame(*bundle, staging.Path()), flash_, stamp, extension);
  } catch (const std::system_error& e) {
    ShowMessageBox(DownloadFailedText(title, {WriteFailure(e.code().value())}), &form_);
    return;
  }
  list.Append(title, name);
  if (!SaveOrSay(list)) {
    // The game was stored before the list was saved, so without this its files would stay with no
    // entry naming them.
    RemoveKeptGame(flash_, name);
    return;
  }
  ReloadList(std::string(kLocalList));
  ShowMessageBox(Tr("该游戏下载成功！"), &form_);
}
