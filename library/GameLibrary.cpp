#include "library/GameLibrary.h"

#include <glibmm/main.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "app/F_MainForm.h"
#include "app/MessageBox.h"
#include "app/MessageFilter.h"
#include "app/OpenTarget.h"
#include "config/DisplayText.h"
#include "config/Translation.h"
#include "library/DownloadFailure.h"
#include "library/GameDownload.h"
#include "library/KeptPicture.h"
#include "library/KeptStore.h"
#include "library/MovieCopy.h"
#include "library/MovieTransfer.h"
#include "library/LibraryRules.h"
#include "pages/SideContract.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/PageScripts.h"
#include "platform/PlayerViews.h"

namespace {


// The element under a point of the view: its class name, inner text and
// place in its list.
std::string HitTestScript(int x, int y) {
  return PageScriptCall("hit-test.js",
                        ScriptConfig().Set("x", x).Set("y", y).Set("placeAttribute", kEntryPlaceAttribute));
}

// A hit test whose answer never came (the side page navigated) stops
// holding back new ones after this long.
constexpr gint64 kHitTestPatience = 2 * G_USEC_PER_SEC;

// Marks an operation as under way for as long as it lasts.
class Running {
 public:
  explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
  ~Running() { flag_ = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& flag_;
};

// Lets `object` go from the main loop: its own signal may be running now.
template <class T>
void DropLater(std::unique_ptr<T> object) {
  if (!object) return;
  std::shared_ptr<T> held(std::move(object));
  Glib::signal_idle().connect_once([held] {});
}


bool IsEntryClass(const std::string& className) {
  return className == kLocalList || className == kFavoritesList;
}

// The pointer's position in `widget`'s own coordinates.
bool PointerIn(GtkWidget* widget, int& x, int& y) {
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  GdkSeat* seat = window ? gdk_display_get_default_seat(gdk_window_get_display(window)) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  int rootX = 0, rootY = 0, originX = 0, originY = 0;
  gdk_device_get_position(pointer, nullptr, &rootX, &rootY);
  gdk_window_get_origin(window, &originX, &originY);
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    originX += a.x;
    originY += a.y;
  }
  x = rootX - originX;
  y = rootY - originY;
  return true;
}

}  // namespace

// A download under way, with what its end needs.
struct TGameLibrary::PendingDownload {
  explicit PendingDownload(bool& flag) : running(flag) {}
  Running running;
  GameSnapshot game;
  std::string stamp, extension;
  std::optional<TKeptPicture> picture;
  std::unique_ptr<TGameFetch> fetch;
};

// A stored game that goes again unless it is listed.
class FetchedMovie {
 public:
  FetchedMovie(std::string folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {}
  ~FetchedMovie() {
    if (!name_.empty()) RemoveKeptGame(folder_, name_);
  }
  FetchedMovie(const FetchedMovie&) = delete;
  FetchedMovie& operator=(const FetchedMovie&) = delete;
  const std::string& Name() const { return name_; }
  void Keep() { name_.clear(); }

 private:
  std::string folder_, name_;
};

TGameLibrary::TGameLibrary(TMainForm& form, std::string dataFolder, LocalClock clock)
    : menu_delete(Tr("删除")),
      menu_export(Tr("导出…")),
      form_(form),
      data_(std::move(dataFolder)),
      clock_(std::move(clock)) {
  if (!data_.empty() && data_.back() != '/') data_ += '/';
  flash_ = data_ + "Flash/";
  pm_left.append(menu_delete);
  pm_left.append(menu_export);
  pm_left.show_all();
  pm_left.attach_to_widget(form_);
  menu_delete.signal_activate().connect([this] { Guarded([this] { menu_deleteClick(); }); });
  menu_export.signal_activate().connect([this] { Guarded([this] { menu_exportClick(); }); });

  TWebBrowser& side = *form_.wb_left;
  side.AddHelperScript(PageScript("side-helper.js"), false);
  // A side page that has loaded already gets the helper now.
  if (side.ReadyStateComplete()) side.EvaluateInHelperWorld(PageScript("side-helper.js"));
  side.OnPageMessage([this, alive = std::weak_ptr<bool>(alive_)](const PageMessage& message) {
    const auto* m = std::get_if<SideMessage>(&message);
    if (m && alive.lock()) TakeSideMessage(*m);
  });
}

TGameLibrary::~TGameLibrary() {
  // The side view may already have gone with the window; its handler
  // outlives this object and then does nothing.
  *alive_ = false;
  pm_left.detach();
}

std::string TGameLibrary::ListPath(std::string_view listName) const { return data_ + ListFileName(listName); }

std::optional<TGameList> TGameLibrary::OpenQuietly(std::string_view listName) const {
  try {
    return TGameList::Load(ListPath(listName));
  } catch (const EGameListOpen&) {
    return std::nullopt;
  }
}

bool TGameLibrary::SideListShowsItsPage() const {
  return form_.wb_left && form_.wb_left->LocationURL() == form_.LeftPagePath;
}

void TGameLibrary::ReloadList(const std::string& listName) {
  // Only the shipped side page has get_xml; its failure changes nothing.
  if (!SideListShowsItsPage()) return;
  form_.wb_left->CallFunction("get_xml", {ListFileName(listName), listName});
}

void TGameLibrary::Collect() {
  if (running_ || !form_.pager_games) return;
  TWebPageEx* page = form_.pager_games->ActivePage();
  if (!page || !page->Browser) return;
  if (page->Browser->LocationURL().empty()) {  // no document
    ShowMessageBox(Tr("该网页无法收藏！"), &form_);
    return;
  }
  // The address and title of the document shown now, read where the page's
  // own scripts cannot change what they answer. An answer for a document
  // that has been left meanwhile is dropped by the browser.
  auto read = [this, alive = std::weak_ptr<bool>(alive_)](const ScriptResult& r) {
    if (!alive.lock() || running_ || ModalLoopRunning()) return;
    if (!r.ok() || !r.has("address") || !r.has("title")) {
      ShowMessageBox(Tr("该网页无法收藏！"), &form_);
      return;
    }
    FinishCollect(r.prop("address"), r.prop("title"));
  };
  page->Browser->EvaluateInHelperWorld(PageScript("page-identity.js"), read);
}

bool TGameLibrary::SaveOrSay(const TGameList& list) {
  try {
    list.Save();
    return true;
  } catch (const EGameListStop& e) {
    if (e.GetKind() != EGameListStop::Kind::SaveFailed) throw;
    ShowMessageBox(Tr("游戏列表无法保存！"), &form_);
    return false;
  }
}

void TGameLibrary::FinishCollect(const std::string& address, const std::string& title) {
  Running running(running_);
  // Read, changed and saved with nothing in between that waits: a success
  // is told only once it is on disk.
  std::optional<TGameList> list = OpenQuietly(kFavoritesList);
  if (!list) {
    ShowMessageBox(Tr("收藏列表无法读取"), &form_);
    return;
  }
  try {
    if (list->FindAddress(address)) {
      ShowMessageBox(Tr("该游戏已经收藏！"), &form_);
      return;
    }
    list->Append(title, address);
  } catch (const EGameListStop& e) {
    ShowMessageBox(e.GetKind() == EGameListStop::Kind::UnstorableValue ? Tr("该网页的标题或地址无法存入收藏列表！")
                                                                        : Tr("收藏列表无法读取"),
                   &form_);
    return;
  }
  if (!SaveOrSay(*list)) return;
  ReloadList(std::string(kFavoritesList));
  ShowMessageBox(Tr("该游戏收藏成功！"), &form_);
}

void TGameLibrary::Download() {
  if (running_ || !form_.pager_games) return;
  TWebPageEx* page = form_.pager_games->ActivePage();
  if (!page || !page->Browser) return;
  if (page->ShowsOpenedFile()) {
    TKeptPicture picture(*page->Browser);
    return KeepOpenedMovie(page->OpenedFile, page->OpenedFacts, &picture);
  }
  if (page->ShowsOpenedBundle()) return KeepOpenedBundle(*page);
  // What the operation needs, taken now: the page may navigate while the
  // files are on their way.
  auto pending = std::make_unique<PendingDownload>(running_);
  pending->game = SnapshotOf(*page);
  const GameSnapshot& game = pending->game;
  const std::tm now = clock_();
  pending->stamp = DownloadStamp(now);
  pending->extension = DownloadExtension(game.movieUrl);
  std::optional<Taking> taking = ListTaking(game.title, game.movieUrl, pending->stamp, pending->extension);
  if (!taking) return;

  // A game listed under a numbered title records its movie's address, by
  // which it is told from the others of its title.
  pending->fetch = std::make_unique<TGameFetch>(game, *page, flash_, pending->stamp, taking->numbered);
  // As the player shows it now, before the page can move on.
  pending->picture.emplace(*page->Browser);
  pending->fetch->signal_finished.connect(sigc::mem_fun(*this, &TGameLibrary::Downloaded));
  TGameFetch& fetch = *pending->fetch;
  download_ = std::move(pending);
  fetch.Start(&form_);
}

void TGameLibrary::Downloaded(const StoredGame& stored) {
  std::unique_ptr<PendingDownload> done = std::move(download_);
  if (!done) return;
  const GameSnapshot& game = done->game;
  // The transfer's leftovers have gone by now.
  Guarded([&] {
    if (stored.outcome.failure != DownloadFailure::None) {
      if (std::string text = DownloadFailedText(game.title, stored.outcome); !text.empty())
        ShowMessageBox(text, &form_);
      return;
    }
    // The list is read again: the transfer waited for the user. Whatever
    // stops the listing takes the game away again.
    FetchedMovie movie(flash_, stored.movie);
    if (std::optional<Taking> again = ListTaking(game.title, game.movieUrl, done->stamp, done->extension))
      ListStored(again->list, again->title, movie, game.title, done->picture ? &*done->picture : nullptr);
  });
  // `stored` is the download's own, and its signal is running.
  DropLater(std::move(done->fetch));
}

std::optional<std::string> TGameLibrary::KeptTitle(const TGameList& list, const std::string& title,
                                                   const std::optional<std::string>& movieUrl) const {
  std::optional<std::size_t> first = list.FindTitle(title);
  if (!first) return title;
  if (!movieUrl) return std::nullopt;
  // What an entry's metadata says its movie is; nothing for a movie kept
  // alone, which may be any game of its title.
  auto movieOf = [&](std::size_t i) -> std::optional<std::string> {
    try {
      return KeptMovieAddress(flash_, list.Address(i));
    } catch (const EGameListStop&) {
      return std::nullopt;
    }
  };
  if (std::optional<std::string> kept = movieOf(*first); !kept || *kept == *movieUrl) return std::nullopt;
  // Another game has the title: the entries of the title and of its
  // numbered titles.
  const std::string prefix = title + " (";
  std::map<unsigned, std::vector<std::size_t>> numbered;  // 0: the title itself
  for (std::size_t i = *first; i < list.Count(); ++i) {
    const std::string t = list.Title(i);
    if (t == title) {
      numbered[0].push_back(i);
    } else if (t.size() > prefix.size() + 1 && t.starts_with(prefix) && t.back() == ')') {
      const std::string digits = t.substr(prefix.size(), t.size() - prefix.size() - 1);
      if (digits.size() <= 6 && digits[0] != '0' && digits.find_first_not_of("0123456789") == std::string::npos &&
          std::stoul(digits) >= 2)
        numbered[static_cast<unsigned>(std::stoul(digits))].push_back(i);
    }
  }
  for (const auto& [n, entries] : numbered)
    for (std::size_t i : entries) {
      std::optional<std::string> kept = movieOf(i);
      if (kept ? *kept == *movieUrl : n == 0) return std::nullopt;
    }
  unsigned n = 2;
  while (numbered.count(n)) ++n;
  return NumberedTitle(title, n);
}

std::optional<TGameLibrary::Taking> TGameLibrary::ListTaking(const std::string& title,
                                                             const std::optional<std::string>& movieUrl,
                                                             const std::string& stamp, const std::string& extension) {
  std::optional<TGameList> list = OpenQuietly(kLocalList);
  if (!list) {
    ShowMessageBox(Tr("下载列表无法读取"), &form_);
    return std::nullopt;
  }
  try {
    std::optional<std::string> keptAs = KeptTitle(*list, title, movieUrl);
    if (!keptAs) {
      ShowMessageBox(Tr("该游戏已经下载！"), &form_);
      return std::nullopt;
    }
    // What the list cannot hold is refused before anything is stored; a
    // numbered name holds what the first one does.
    list->CheckStorable(*keptAs, NumberedFileName(stamp, extension, 0));
    return Taking{std::move(*list), *keptAs, *keptAs != title};
  } catch (const EGameListStop& e) {
    ShowMessageBox(e.GetKind() == EGameListStop::Kind::UnstorableValue
                       ? Fill(Tr("游戏名“%1”无法存入下载列表！"), {ShownTitle(title)})
                       : Tr("下载列表无法读取"),
                   &form_);
    return std::nullopt;
  }
}

void TGameLibrary::ListStored(TGameList& list, const std::string& title, FetchedMovie& movie,
                              const std::string& asked, TKeptPicture* picture) {
  list.Append(title, movie.Name());
  if (!SaveOrSay(list)) return;
  // A picture that comes only later is shown once it does.
  if (picture)
    picture->KeepFor(flash_, movie.Name(), [this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) ReloadList(std::string(kLocalList));
    });
  movie.Keep();
  ReloadList(std::string(kLocalList));
  ShowMessageBox(title == asked ? Tr("该游戏下载成功！")
                                : Fill(Tr("该游戏下载成功！已有另一个同名的游戏，它列为“%1”。"), {title}),
                 &form_);
}

void TGameLibrary::KeepOpenedMovie(const std::string& path, const MovieFileFacts& facts, TKeptPicture* picture) {
  Running running(running_);
  const std::string title = MovieFileTitle(path);
  // The file was judged a SWF movie by its signature, whatever its name.
  const std::string stamp = DownloadStamp(clock_()), extension = ".swf";
  // Its title is its file's: any entry of that title may be it.
  std::optional<Taking> taking = ListTaking(title, std::nullopt, stamp, extension);
  if (!taking) return;
  // Nothing waits between reading the list and saving it: no other change
  // can come in between.
  MovieCopyResult copy = CopyMovieInto(path, facts, flash_, stamp, extension);
  if (copy.readError) {
    ShowMessageBox(Fill(Tr("无法读取文件“%1”，它可能已被移动或更改。游戏没有下载。"), {DisplayFileName(path)}),
                   &form_);
    return;
  }
  if (copy.writeError) {
    ShowMessageBox(DownloadFailedText(title, {WriteFailure(copy.writeError)}), &form_);
    return;
  }
  FetchedMovie movie(flash_, copy.name);
  ListStored(taking->list, title, movie, title, picture);
}

std::optional<std::size_t> TGameLibrary::ClickedPlace(std::string_view listName) const {
  // Only for the entry the side page last told of: the fields may have been
  // set since by other means.
  if (clicked_.list != listName || form_.ClickedList != listName || clicked_.game != form_.ClickedGame)
    return std::nullopt;
  return clicked_.place;
}

void TGameLibrary::SetClicked(const std::string& listName, const std::string& game, const std::string& place) {
  form_.ClickedList = listName;
  form_.ClickedGame = game;
  clicked_ = {listName, game, EntryPlace(place)};
}

void TGameLibrary::PlayLocalGame() {
  const std::string game = form_.ClickedGame;
  // A missing or unreadable list goes on to the exception log.
  TGameList list = TGameList::Load(ListPath(kLocalList));
  std::optional<std::size_t> entry = list.FindClicked(game, ClickedPlace(kLocalList));
  if (!entry) return;
  const std::string movie = list.Address(*entry);
  TWebPageEx* page = form_.pager_games->AddPage("", true);
  // The tab reads this game alone, whatever its page is asked to play.
  BindKeptGame(page->Browser->View(), movie);
  page->Browser->Navigate(LocalPlayerAddress(movie));
  // The navigation start has been raised inside Navigate: these stay.
  page->SetCaption(game);
  page->GameTitle = game;
}

void TGameLibrary::menu_deleteClick() {
  const std::string listName = form_.ClickedList, game = form_.ClickedGame;
  TGameList list = TGameList::Load(ListPath(listName));
  std::string movie;
  if (std::optional<std::size_t> entry = list.FindClicked(game, ClickedPlace(listName))) {
    if (listName == kLocalList) movie = list.Address(*entry);
    list.RemoveAt(*entry);
  }
  // The list first: a movie is never gone while an entry still names it. A
  // list that cannot be saved keeps the movie too.
  if (!SaveOrSay(list)) return;
  // Only what lies directly inside the movies folder under the names the
  // entry's own gives, never the player page that lives there too. Whether
  // it goes is not examined.
  if (!movie.empty()) RemoveKeptGame(flash_, movie);
  ReloadList(listName);
}

bool TGameLibrary::HandleSideListMouse(GdkEvent* event) {
  switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
      // The left release is the side helper's, in the page.
      if (event->button.button != 3) return false;
      RequestMenu(event);
      return true;
    case GDK_KEY_PRESS:
      RequestMenu(event);
      return true;
    default:
      return false;
  }
}

void TGameLibrary::RequestMenu(GdkEvent* event) {
  // One right click opens one menu: its press and release both come here,
  // and nothing is acted on while a menu or dialog is open.
  gint64 now = g_get_monotonic_time();
  if ((menuAskedAt_ && now - menuAskedAt_ < kHitTestPatience) || ModalLoopRunning()) return;
  if (!SideListShowsItsPage()) return;
  int x = 0, y = 0;
  if (!PointerIn(form_.wb_left->Widget(), x, y)) return;
  menuAskedAt_ = now;
  std::shared_ptr<GdkEvent> trigger(gdk_event_copy(event), gdk_event_free);
  form_.wb_left->EvaluateInHelperWorld(
      HitTestScript(x, y), [this, alive = std::weak_ptr<bool>(alive_), trigger](const ScriptResult& r) {
        if (!alive.lock()) return;
        menuAskedAt_ = 0;
        if (ModalLoopRunning() || !SideListShowsItsPage()) return;
        if (!r.ok()) throw std::runtime_error("Side list: " + *r.error);
        if (r.has("className"))
          ShowMenuFor(r.prop("className"), r.prop("innerText"), r.has("place") ? r.prop("place") : "",
                      trigger.get());
      });
}

void TGameLibrary::ShowMenuFor(const std::string& className, const std::string& innerText,
                               const std::string& place, GdkEvent* trigger) {
  if (!IsEntryClass(className)) return;
  SetClicked(className, innerText, place);
  // Only a downloaded game is a game to export.
  menu_export.set_visible(className == kLocalList);
  // At the pointer as it is now; "删除" runs once the menu has closed.
  pm_left.popup_at_pointer(trigger);
}

void TGameLibrary::TakeSideMessage(const SideMessage& m) {
  // Only the shipped side page, in its top frame, speaks for the user, and
  // not while a menu or dialog of the program is open.
  if (!SideListShowsItsPage() || ModalLoopRunning() || running_) return;
  if (m.kind != "play" || !m.top || m.className != kLocalList) return;
  SetClicked(m.className, m.innerText, m.place);
  PlayLocalGame();
}
