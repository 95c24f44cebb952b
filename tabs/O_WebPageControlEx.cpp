#include "tabs/O_WebPageControlEx.h"

#include <glib.h>
#include <glibmm/main.h>

#include <algorithm>
#include <utility>

#include "config/Translation.h"
#include "platform/PageScripts.h"
#include "pages/SideContract.h"
#include "platform/ProgramTimers.h"
#include "platform/SchemePaths.h"
#include "tabs/CaptionRules.h"
#include "tabs/GameDetection.h"
#include "tabs/MovieSaves.h"

namespace {
// About the width of the longest caption the caption rules make.
constexpr int kTabLabelChars = 32;

// A movie address as a player resolves one: scheme and port normalised,
// percent-encoding made uniform, no fragment. Empty when it is none.
std::string ComparableAddress(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(),
                          GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE | G_URI_FLAGS_PARSE_RELAXED),
                          nullptr);
  if (!uri) return "";
  char* text = g_uri_to_string_partial(uri, G_URI_HIDE_FRAGMENT);
  std::string out = text ? text : "";
  g_free(text);
  g_uri_unref(uri);
  return out;
}

// The player that plays `url`, the largest of them (the first of equals); null
// when none does. MovieURL is "http://" + domain + f as the page wrote f, a
// player's address as its document resolved it: both are compared normalised.
const PlayedMovie* PlayerOf(const std::vector<PlayedMovie>& played, const std::string& url) {
  const std::string wanted = ComparableAddress(url);
  if (wanted.empty()) return nullptr;
  const PlayedMovie* best = nullptr;
  for (const auto& m : played)
    if ((!best || m.area > best->area) && ComparableAddress(m.url) == wanted) best = &m;
  return best;
}
}  // namespace

// The caption stays whole; on screen a long one ends in an ellipsis, so the
// tab strip, and with it the window, never grows for a caption.
TTabLabel::TTabLabel() {
  set_ellipsize(Pango::ELLIPSIZE_END);
  set_max_width_chars(kTabLabelChars);
}

// An ellipsized label asks for no more than its ellipsis, and the tab strip
// gives tabs what they ask for: a caption that fits is asked for whole.
void TTabLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Label::get_preferred_width_vfunc(minimum, natural);
  minimum = natural;
}

TWebPageEx::TWebPageEx(TWebPageControlEx& owner, TWebBrowser* relatedTo)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), owner_(owner) {
  Browser = std::make_unique<TWebBrowser>(TWebBrowser::Kind::Tab, relatedTo);
  GtkWidget* w = Browser->Widget();
  gtk_widget_set_hexpand(w, TRUE);
  gtk_widget_set_vexpand(w, TRUE);
  gtk_box_pack_start(GTK_BOX(gobj()), w, TRUE, TRUE, 0);
  Browser->OnBeforeNavigate2 = [this](const std::string& url) { BrowserBeforeNavigate2(url); };
  Browser->OnDocumentComplete = [this](const std::string& url, bool top) { BrowserDocumentComplete(url, top); };
  Browser->OnNewWindow2 = [this](const std::string& url) { return BrowserNewWindow2(url); };
  Browser->OnCommandStateChange = [this](int c, bool e) { BrowserCommandStateChange(c, e); };
  Browser->OnTitleChange = [this](const std::string& t) { BrowserTitleChange(t); };
  Browser->AddPageScript(PageScript("ruffle-loader.js"), true, true);
  // From the start too: Ruffle may come while the page still parses.
  Browser->AddHelperScript(PageScript("file-record.js"), true, true);
  Browser->AddHelperScript(PageScript("movie-helper.js"), true, true);
  // Ruffle loads the movie after the document: look again once it has.
  Browser->OnPageMessage([this](const PageMessage& message) {
    if (std::holds_alternative<MovieLoadedMessage>(message)) {
      movieLoadedIn_ = Browser->DocumentCount();
      RunGameSteps(true, false);
    } else if (const auto* player = std::get_if<PlayerMessage>(&message)) {
      PlayerLoaded(*player);
    } else if (const auto* files = std::get_if<FilesMessage>(&message)) {
      files_.Add(*files);
      UpdateMovieFiles();
    } else if (const auto* saves = std::get_if<SavesMessage>(&message)) {
      SavesAnswered(*saves);
    } else if (std::holds_alternative<PlayerShownMessage>(message) && IsPlayerPageAddress(Browser->LocationURL())) {
      awaitingPlayer_ = false;
      UpdateLoadingSign();
    }
  });
  Browser->AddHelperScript(PageScript("player-helper.js"), false, true);
  committed_ = ConnectGuarded<void(WebKitLoadEvent)>(Browser->View(), "load-changed", [this](WebKitLoadEvent e) {
    if (e == WEBKIT_LOAD_COMMITTED) DocumentCommitted();
  });

  close_.set_relief(Gtk::RELIEF_NONE);
  close_.set_focus_on_click(false);
  close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
  close_.set_tooltip_text(Tr("关闭"));
  close_.get_style_context()->add_class("tab-close");
  close_.signal_clicked().connect([this] { owner_.ClosePage(this); });
  tab_.pack_start(spinner_, Gtk::PACK_SHRINK);
  tab_.pack_start(label_, Gtk::PACK_SHRINK);
  tab_.pack_start(close_, Gtk::PACK_SHRINK);
  tab_.show_all();
  spinner_.hide();
  show_all();
}

TWebPageEx::~TWebPageEx() {
  OnStateChange = nullptr;
  // Each asker still gets its one answer, once this page has gone.
  for (auto& [id, read] : saves_) {
    read.timeout.disconnect();
    Glib::signal_idle().connect_once([done = std::move(read.done)] { done({}); });
  }
  committed_.disconnect();
  if (Browser) gtk_container_remove(GTK_CONTAINER(gobj()), Browser->Widget());
  Browser.reset();
}

void TWebPageEx::SetCaption(const std::string& caption) {
  caption_ = caption;
  label_.set_text(caption);
}

void TWebPageEx::ForgetGame() {
  GameTitle.clear();
  MovieURL.clear();
  MovieFiles.clear();
  TooManyMovieFiles = false;
  HasMovie = false;
  FlashVars.clear();
  MovieBase.clear();
}

void TWebPageEx::BrowserBeforeNavigate2(const std::string& url) {
  SetCaption(NavigationCaption(url));
  ForgetGame();
  awaitingPlayer_ = IsPlayerPageAddress(url);
  UpdateLoadingSign();
}

bool TWebPageEx::Loading() const { return awaitingPlayer_ || (Browser && Browser->Busy()); }

void TWebPageEx::UpdateLoadingSign() {
  const bool on = Loading();
  if (on == spinner_.get_visible()) return;
  spinner_.set_visible(on);
  if (on)
    spinner_.start();
  else
    spinner_.stop();
}

void TWebPageEx::ReadSaves(std::function<void(std::map<std::string, std::string>)> done) {
  const unsigned id = ++savesAsked_;
  SavesRead& read = saves_[id];
  read.done = std::move(done);
  read.movie = MovieURL;
  read.document = Browser->DocumentCount();
  read.timeout = Glib::signal_timeout().connect([this, id] { FinishSaves(id, true); return false; },
                                                 TimerMs(ProgramTimer::SavesAnswers));
  if (!HasMovie || !IsMovieAddress(MovieURL)) {
    read.expected = 0;
    read.timeout.disconnect();
    read.timeout = Glib::signal_idle().connect([this, id] { FinishSaves(id, true); return false; });
    return;
  }
  const std::string script = PageScriptCall(
      "read-saves.js", ScriptConfig().Set("request", id).Set("movie", MovieURL).Set("topDeclares", !fromPlayed_));
  Browser->EvaluateInHelperWorld(script, [this, id](const ScriptResult& r) {
    auto it = saves_.find(id);
    if (it == saves_.end()) return;
    it->second.expected = r.ok() && r.isNumber && r.number >= 0 && r.number <= 1000 ? static_cast<int>(r.number) : 0;
    if (it->second.answers >= it->second.expected) FinishSaves(id, true);
  });
}

void TWebPageEx::SavesAnswered(const SavesMessage& message) {
  auto answer = SavesAnswerOf(message);
  if (!answer) return;
  auto it = saves_.find(answer->request);
  if (it == saves_.end()) return;
  SavesRead& read = it->second;
  ++read.answers;
  // Only from the storage of the movie's own origin.
  if (IsOriginOf(read.movie, answer->origin)) {
    for (auto& [key, value] : answer->entries)
      if (read.entries.size() < kMaxSaves && IsSaveKeyOf(read.movie, key)) read.entries.emplace(key, value);
  }
  if (read.expected >= 0 && read.answers >= read.expected) FinishSaves(answer->request, true);
}

void TWebPageEx::FinishSaves(unsigned id, bool give) {
  auto it = saves_.find(id);
  if (it == saves_.end()) return;
  SavesRead read = std::move(it->second);
  saves_.erase(it);
  read.timeout.disconnect();
  if (!give || read.document != Browser->DocumentCount()) read.entries.clear();
  read.done(std::move(read.entries));
}

void TWebPageEx::BrowserTitleChange(const std::string& text) {
  // The engine may tell a document's own title only after its completion,
  // whose steps have taken it already: not a change of title.
  if (std::optional<std::string> told = std::exchange(titleAtCompletion_, std::nullopt); told && *told == text) {
    owner_.queue_draw();
    return;
  }
  SetCaption(GameTitle.empty() ? TitleCaption(text) : GameTitle);
  // Repaint the tab row now, as the old control did.
  owner_.queue_draw();
}

void TWebPageEx::BrowserDocumentComplete(const std::string&, bool topDocument) {
  if (GameTitle.empty()) {
    std::string t = Browser->Title();
    if (!t.empty()) SetCaption(TitleCaption(t));
  }
  RunGameSteps(topDocument, true);
}

void TWebPageEx::RunGameSteps(bool topDocument, bool readName) {
  // The page answers asynchronously; an answer for an earlier document is
  // dropped by the browser. The steps keep their order in the callback.
  const std::string script = GameProbeScript(!GameTitle.empty(), topDocument, readName);
  Browser->EvaluateScript(script, [this, topDocument, readName](const ScriptResult& r) {
    GameProbe probe;
    if (r.ok()) {
      probe = ParseGameProbe(r.has("name") ? std::optional<std::string>(r.prop("name")) : std::nullopt,
                             r.prop("movie"), r.prop("host"), r.prop("path"), r.prop("percent"));
    } else if (!GameTitle.empty()) {
      probe.movie = GameProbe::Movie::Failed;  // the page could not be asked at all
    } else {
      probe.movie = GameProbe::Movie::NoTitle;
    }
    probe.declaresName = r.ok() && r.has("declared");
    // The title step, with the title the document has now, when the engine
    // has not told it yet.
    if (readName && r.ok() && r.has("title") && r.prop("title") != Browser->Title()) {
      titleAtCompletion_ = r.prop("title");
      if (GameTitle.empty() && !titleAtCompletion_->empty()) SetCaption(TitleCaption(*titleAtCompletion_));
    }
    GameFields f{GameTitle, MovieURL, HasMovie};
    if (auto caption = ApplyGameProbe(f, probe)) SetCaption(*caption);
    if (r.ok() && !probe.declaresName) ApplyPlayed(f);
    GameTitle = f.GameTitle;
    MovieURL = f.MovieURL;
    HasMovie = f.HasMovie;
    if (probe.declaresName) TakePlayerFacts();
    NotifyState();
    // A frame's completion clears the movie; a player that has loaded its
    // movie still has it, so look at it again as after its load.
    if (!topDocument && movieLoadedIn_ != 0 && movieLoadedIn_ == Browser->DocumentCount()) RunGameSteps(true, false);
  });
}

void TWebPageEx::ApplyPlayed(GameFields& f) {
  if (const PlayedMovie* m = ChooseMovie(played_)) {
    SetCaption(ApplyPlayedMovie(f, *m, Browser->Title()));
    FlashVars = m->flashVars;
    MovieBase = m->base;
    fromPlayed_ = true;
  }
}

void TWebPageEx::TakePlayerFacts() {
  const PlayedMovie* m = HasMovie ? PlayerOf(played_, MovieURL) : nullptr;
  FlashVars = m ? m->flashVars : "";
  MovieBase = m ? m->base : "";
}

void TWebPageEx::PlayerLoaded(const PlayerMessage& report) {
  const PlayedMovie m = PlayedMovieOf(report);
  if (!IsMovieAddress(m.url)) return;
  // A page can make players without end; the first ones are the page's.
  if (played_.size() >= 64) return;
  played_.push_back(m);
  // A page that declares its game keeps it; its player gives what the page
  // gave the movie.
  Browser->EvaluateScript(PageScriptCall("game-declared.js"),
                          [this](const ScriptResult& r) {
                            if (!r.ok() || !r.isBoolean) return;
                            if (r.boolean) {
                              TakePlayerFacts();
                              NotifyState();
                              return;
                            }
                            GameFields f{GameTitle, MovieURL, HasMovie};
                            ApplyPlayed(f);
                            GameTitle = f.GameTitle;
                            MovieURL = f.MovieURL;
                            HasMovie = f.HasMovie;
                            NotifyState();
                          });
}

void TWebPageEx::DocumentCommitted() {
  // The players were the last document's; so was a game found by them.
  played_.clear();
  titleAtCompletion_.reset();
  files_.Clear();
  MovieFiles.clear();
  TooManyMovieFiles = false;
  // Saves asked for of the last document are no longer there to read.
  std::vector<unsigned> asked;
  for (auto& [id, read] : saves_) asked.push_back(id);
  for (unsigned id : asked) FinishSaves(id, false);
  if (!fromPlayed_) return;
  fromPlayed_ = false;
  ForgetGame();
}

TWebBrowser* TWebPageEx::BrowserNewWindow2(const std::string&) {
  TWebPageEx* page = owner_.AddPage("", true, Browser.get());
  return page->Browser.get();
}

void TWebPageEx::BrowserCommandStateChange(int command, bool enable) {
  switch (command) {
    case CSC_UPDATECOMMANDS:
      IsBusy = Browser->Busy();
      UpdateLoadingSign();
      break;
    case CSC_NAVIGATEFORWARD:
      CanForward = enable;
      break;
    case CSC_NAVIGATEBACK:
      CanBack = enable;
      break;
    default:
      break;
  }
  NotifyState();
}

void TWebPageEx::UpdateMovieFiles() {
  MovieFiles = HasMovie ? files_.FilesOf(MovieURL, !fromPlayed_) : std::vector<std::string>();
  TooManyMovieFiles = HasMovie && files_.TooManyFilesOf(MovieURL, !fromPlayed_);
}

void TWebPageEx::NotifyState() {
  UpdateMovieFiles();
  if (OnStateChange) OnStateChange(this);
}

TWebPageControlEx::TWebPageControlEx() {
  set_scrollable(true);
  popup_disable();
  signal_switch_page().connect([this](Gtk::Widget*, guint) {
    if (!destroying_ && OnChange) OnChange(this);
  });
}

TWebPageControlEx::~TWebPageControlEx() {
  destroying_ = true;
  OnChange = nullptr;
  reaper_.disconnect();
  closing_.clear();
  while (!pages_.empty()) {
    RemovePage(*pages_.back());
    pages_.pop_back();
  }
}

TWebPageEx* TWebPageControlEx::AddPage(const std::string& url, bool showClose, TWebBrowser* relatedTo) {
  auto page = std::make_unique<TWebPageEx>(*this, relatedTo);
  TWebPageEx* p = page.get();
  pages_.push_back(std::move(page));
  append_page(*p, p->tab_);
  set_tab_reorderable(*p, false);
  p->showClose_ = showClose;
  p->close_.set_visible(showClose);
  p->OnStateChange = [this](TWebPageEx* sender) { PageStateChange(sender); };
  set_current_page(page_num(*p));
  if (!url.empty()) p->Browser->Navigate(url);
  return p;
}

// The strip's accessible object tells assistive technologies about a page
// it has lost and is then asked for that page's tab label, which GTK warns
// about as the page is no longer there; with the tabs hidden it asks
// nothing.
void TWebPageControlEx::RemovePage(TWebPageEx& page) {
  const bool shown = get_show_tabs();
  set_show_tabs(false);
  remove_page(page);
  set_show_tabs(shown);
}

TWebPageEx* TWebPageControlEx::ActivePage() const {
  int n = get_current_page();
  if (n < 0) return nullptr;
  return dynamic_cast<TWebPageEx*>(const_cast<TWebPageControlEx*>(this)->get_nth_page(n));
}

TWebPageEx* TWebPageControlEx::Page(int index) const {
  if (index < 0) return nullptr;
  return dynamic_cast<TWebPageEx*>(const_cast<TWebPageControlEx*>(this)->get_nth_page(index));
}

void TWebPageControlEx::PageStateChange(TWebPageEx* sender) {
  if (sender == ActivePage() && OnChange) OnChange(this);
}

void TWebPageControlEx::ClosePage(TWebPageEx* page) {
  if (!page || !page->ShowClose()) return;
  auto it = std::find_if(pages_.begin(), pages_.end(), [&](auto& p) { return p.get() == page; });
  if (it == pages_.end()) return;
  std::unique_ptr<TWebPageEx> owned = std::move(*it);
  pages_.erase(it);
  RemovePage(*owned);
  // Destroy it once the current event has unwound: a close can be asked for
  // from inside one of the page's own handlers. It goes with this control
  // at the latest, since it calls on it.
  closing_.push_back(std::move(owned));
  if (!reaper_.connected())
    reaper_ = Glib::signal_idle().connect([this] {
      std::vector<std::unique_ptr<TWebPageEx>> gone = std::move(closing_);
      closing_.clear();
      return false;
    });
}
