#include "library/GameLibrary.h"

#include <unistd.h>

#include <map>
#include <stdexcept>

#include "app/F_MainForm.h"
#include "app/MessageBox.h"
#include "app/MessageFilter.h"
#include "app/OpenTarget.h"
#include "config/Translation.h"
#include "library/DownloadFailure.h"
#include "library/GameDownload.h"
#include "library/KeptStore.h"
#include "library/MovieCopy.h"
#include "library/MovieTransfer.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"

namespace {

// The side helper, in the program's isolated world of wb_left's top frame.
// The application's event filter takes the right button and the keyboard's
// menu request before the view sees them; should one reach the page all the
// same, it goes no further. A left release over a downloaded game is taken
// here, together with the click events it would cause, and reported; the
// press before it reaches the page as usual. Events that a script makes are
// not the user's and are left alone.
const char* const kSideHelper = R"JS(
(function () {
  if (window.__orvixSideHelper) return;
  window.__orvixSideHelper = true;
  function take(e) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
  var afterTaken = false;  // the click events of a taken release follow it
  window.addEventListener('mousedown', function (e) {
    if (!e.isTrusted) return;
    if (e.button === 2) take(e);
    else if (e.button === 0) afterTaken = false;
  }, true);
  window.addEventListener('mouseup', function (e) {
    if (!e.isTrusted) return;
    if (e.button === 2) return take(e);
    if (e.button !== 0) return;
    var el = document.elementFromPoint(e.clientX, e.clientY);
    if (!el || el.className !== 'gamelocal') return;
    take(e);
    afterTaken = true;
    // A double click plays the game once.
    if (e.detail > 1) return;
    orvixPost('orvixSide', {
      kind: 'play', className: String(el.className), innerText: String(el.innerText),
      top: window === window.top
    });
  }, true);
  ['click', 'dblclick'].forEach(function (type) {
    window.addEventListener(type, function (e) { if (e.isTrusted && afterTaken && e.button === 0) take(e); }, true);
  });
  window.addEventListener('auxclick', function (e) { if (e.isTrusted && e.button === 2) take(e); }, true);
  window.addEventListener('contextmenu', function (e) { if (e.isTrusted) take(e); }, true);
})();
)JS";

// The element under a point of the view: its class name and inner text.
std::string HitTestScript(int x, int y) {
  return "(function (x, y) { var e = document.elementFromPoint(x, y);"
         " return e ? {className: String(e.className), innerText: String(e.innerText)} : {}; })(" +
         std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A hit test whose answer never came (the side page navigated) stops
// holding back new ones after this long.
constexpr gint64 kHitTestPatience = 2 * G_USEC_PER_SEC;

// The string members of a JSON object posted by a helper.
std::map<std::string, std::string> JsonStrings(const std::string& json) {
  static JSCContext* context = jsc_context_new();
  std::map<std::string, std::string> out;
  auto value = GObjectPtr<JSCValue>::Adopt(jsc_value_new_from_json(context, json.c_str()));
  if (!value || !jsc_value_is_object(value.get())) return out;
  if (gchar** names = jsc_value_object_enumerate_properties(value.get())) {
    for (gchar** n = names; *n; ++n) {
      auto member = GObjectPtr<JSCValue>::Adopt(jsc_value_object_get_property(value.get(), *n));
      if (member && jsc_value_is_string(member.get())) {
        gchar* s = jsc_value_to_string(member.get());
        out[*n] = s ? s : "";
        g_free(s);
      } else if (member && jsc_value_is_boolean(member.get())) {
        out[*n] = jsc_value_to_boolean(member.get()) ? "true" : "false";
      }
    }
    g_strfreev(names);
  }
  // A failed parse leaves an exception in the context.
  jsc_context_clear_exception(context);
  return out;
}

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
  side.AddHelperScript(kSideHelper, false);
  // A side page that has loaded already gets the helper now.
  if (side.ReadyStateComplete()) side.EvaluateInHelperWorld(kSideHelper);
  side.OnHelperMessage("orvixSide", [this, alive = std::weak_ptr<bool>(alive_)](const std::string& json) {
    if (alive.lock()) SideMessage(json);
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
  if (!page || !page->Browser || page->Browser->LocationURL().empty()) return;  // no document
  // The address and title of the document shown now, read where the page's
  // own scripts cannot change what they answer. An answer for a document
  // that has been left meanwhile is dropped by the browser.
  auto read = [this, alive = std::weak_ptr<bool>(alive_)](const ScriptResult& r) {
    if (!alive.lock() || running_ || ModalLoopRunning()) return;
    if (!r.ok() || !r.has("address") || !r.has("title")) return;
    FinishCollect(r.prop("address"), r.prop("title"));
  };
  page->Browser->EvaluateInHelperWorld("({address: String(location.href), title: String(document.title)})", read);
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
  if (!list) return;
  if (list->FindAddress(address)) {
    ShowMessageBox(Tr("该游戏已经收藏！"), &form_);
    return;
  }
  list->Append(title, address);
  if (!SaveOrSay(*list)) return;
  ReloadList(std::string(kFavoritesList));
  ShowMessageBox(Tr("该游戏收藏成功！"), &form_);
}

void TGameLibrary::Download() {
  if (running_ || !form_.pager_games) return;
  TWebPageEx* page = form_.pager_games->ActivePage();
  if (!page || !page->Browser) return;
  if (page->ShowsOpenedFile()) return KeepOpenedMovie(page->OpenedFile, page->OpenedFacts);
  if (page->ShowsOpenedBundle()) return KeepOpenedBundle(*page);
  // What the operation needs, taken now: the page may navigate while the
  // files are on their way.
  GameSnapshot game = SnapshotOf(*page);

  Running running(running_);
  const std::tm now = clock_();
  const std::string stamp = DownloadStamp(now), extension = DownloadExtension(game.movieUrl);
  if (!ListTaking(game.title, stamp, extension)) return;
  TSavesReading saves(*page);

  // Told once the transfer's leftovers have gone.
  StoredGame stored = FetchGame(game, saves, flash_, stamp, &form_);
  if (stored.outcome.failure != DownloadFailure::None) {
    if (std::string text = DownloadFailedText(game.title, stored.outcome); !text.empty())
      ShowMessageBox(text, &form_);
    return;
  }
  // The list is read again: the transfer waited for the user. Whatever
  // stops the listing takes the game away again.
  FetchedMovie movie(flash_, stored.movie);
  if (std::optional<TGameList> list = ListTaking(game.title, stamp, extension)) ListStored(*list, game.title, movie);
}

std::optional<TGameList> TGameLibrary::ListTaking(const std::string& title, const std::string& stamp,
                                                  const std::string& extension) {
  std::optional<TGameList> list = OpenQuietly(kLocalList);
  if (!list) return std::nullopt;
  if (list->FindTitle(title)) {
    ShowMessageBox(Tr("该游戏已经下载！"), &form_);
    return std::nullopt;
  }
  // What the list cannot hold is refused before anything is stored; a
  // numbered name holds what the first one does.
  list->CheckStorable(title, NumberedFileName(stamp, extension, 0));
  return list;
}

void TGameLibrary::ListStored(TGameList& list, const std::string& title, FetchedMovie& movie) {
  list.Append(title, movie.Name());
  if (!SaveOrSay(list)) return;
  movie.Keep();
  ReloadList(std::string(kLocalList));
  ShowMessageBox(Tr("该游戏下载成功！"), &form_);
}

void TGameLibrary::KeepOpenedMovie(const std::string& path, const MovieFileFacts& facts) {
  Running running(running_);
  const std::string title = MovieFileTitle(path);
  // The file was judged a SWF movie by its signature, whatever its name.
  const std::string stamp = DownloadStamp(clock_()), extension = ".swf";
  std::optional<TGameList> list = ListTaking(title, stamp, extension);
  if (!list) return;
  // Nothing waits between reading the list and saving it: no other change
  // can come in between.
  MovieCopyResult copy = CopyMovieInto(path, facts, flash_, stamp, extension);
  if (copy.readError) {
    ShowMessageBox(Fill(Tr("无法读取文件“%1”，它可能已被移动或更改。游戏没有下载。"), {path}), &form_);
    return;
  }
  if (copy.writeError) {
    ShowMessageBox(DownloadFailedText(title, {WriteFailure(copy.writeError)}), &form_);
    return;
  }
  FetchedMovie movie(flash_, copy.name);
  ListStored(*list, title, movie);
}

void TGameLibrary::PlayLocalGame() {
  const std::string game = form_.ClickedGame;
  // A missing or unreadable list goes on to the exception log.
  TGameList list = TGameList::Load(ListPath(kLocalList));
  std::optional<std::size_t> entry = list.FindTitle(game);
  if (!entry) return;
  TWebPageEx* page = form_.pager_games->AddPage(LocalPlayerAddress(list.Address(*entry)), true);
  // The navigation start has been raised inside AddPage: these stay.
  page->SetCaption(game);
  page->GameTitle = game;
}

void TGameLibrary::DeleteMovie(const std::string& name) const {
  // Only what lies directly inside the movies folder under the names the
  // entry's own gives, never the player page that lives there too. Whether
  // it goes is not examined.
  RemoveKeptGame(flash_, name);
}

void TGameLibrary::menu_deleteClick() {
  const std::string listName = form_.ClickedList, game = form_.ClickedGame;
  TGameList list = TGameList::Load(ListPath(listName));
  if (std::optional<std::size_t> entry = list.FindTitle(game)) {
    if (listName == kLocalList) DeleteMovie(list.Address(*entry));
    list.RemoveAt(*entry);
  }
  list.Save();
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
        if (r.has("className")) ShowMenuFor(r.prop("className"), r.prop("innerText"), trigger.get());
      });
}

void TGameLibrary::ShowMenuFor(const std::string& className, const std::string& innerText,
                               GdkEvent* trigger) {
  if (!IsEntryClass(className)) return;
  form_.ClickedList = className;
  form_.ClickedGame = innerText;
  // Only a downloaded game is a game to export.
  menu_export.set_visible(className == kLocalList);
  // At the pointer as it is now; "删除" runs once the menu has closed.
  pm_left.popup_at_pointer(trigger);
}

void TGameLibrary::SideMessage(const std::string& json) {
  // Only the shipped side page, in its top frame, speaks for the user, and
  // not while a menu or dialog of the program is open.
  if (!SideListShowsItsPage() || ModalLoopRunning() || running_) return;
  std::map<std::string, std::string> m = JsonStrings(json);
  if (m["kind"] != "play" || m["top"] != "true" || m["className"] != kLocalList) return;
  form_.ClickedList = m["className"];
  form_.ClickedGame = m["innerText"];
  PlayLocalGame();
}
