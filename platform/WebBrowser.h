#pragma once
// One web view with what the program asks of a browser: navigation, state,
// script calls and the five browser events, all on the UI thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/GObjectPtr.h"
#include "platform/PageMessage.h"

// What a script call gave back. `error` is set when the script raised or
// the call failed; `json` holds the value as JSON ("undefined" when the
// value was undefined).
struct ScriptResult {
  std::optional<std::string> error;
  std::string json;
  bool isString = false, isNumber = false, isBoolean = false, isNullish = true;
  std::string str;  // the string value, or the value converted to a string
  // For an object: its own enumerable properties converted to strings
  // (undefined and null ones left out).
  std::map<std::string, std::string> props;
  bool has(const std::string& key) const { return props.count(key) != 0; }
  std::string prop(const std::string& key) const {
    auto it = props.find(key);
    return it == props.end() ? std::string() : it->second;
  }
  double number = 0;
  bool boolean = false;
  bool ok() const { return !error; }
};

// CommandStateChange codes, as the old browser control raised them.
enum : int { CSC_UPDATECOMMANDS = -1, CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

class TWebBrowser {
 public:
  enum class Kind {
    Tab,        // a game tab: web content
    SidePage,   // header or side list: the program's own pages
  };
  // A Tab view related to `relatedTo` shares its web process and keeps the
  // opener relation (new windows); a SidePage view related to the other side
  // view shares only their own process.
  explicit TWebBrowser(Kind kind, TWebBrowser* relatedTo = nullptr);
  ~TWebBrowser();
  TWebBrowser(const TWebBrowser&) = delete;
  TWebBrowser& operator=(const TWebBrowser&) = delete;

  GtkWidget* Widget() const { return GTK_WIDGET(view_); }
  WebKitWebView* View() const { return view_; }
  Kind kind() const { return kind_; }

  // The view shows `page` only: every other navigation, of its frames and
  // the program's own included, is refused; a reload of it is not.
  void KeepToPage(const std::string& page) { onlyPage_ = page; }

  void Navigate(const std::string& url);
  void GoBack();
  void GoForward();
  void Stop();
  void Refresh();
  bool Busy() const;
  // The last load has finished and nothing is loading.
  bool ReadyStateComplete() const;
  std::string LocationURL() const;
  std::string Title() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  // Counts navigations; a script result from an earlier one is dropped.
  unsigned NavigationCount() const { return navigations_; }
  // Counts the loads of a new top document; same-document navigations and
  // frames do not count.
  unsigned DocumentCount() const { return documents_; }

  using ResultFn = std::function<void(const ScriptResult&)>;
  // Evaluates `script` in the page's own world (the top frame). `done` is not
  // called when the page navigated meanwhile or the browser went.
  void EvaluateScript(const std::string& script, ResultFn done = {});
  // Calls the page function `name` with string arguments.
  void CallFunction(const std::string& name, const std::vector<std::string>& args, ResultFn done = {});
  // The same in the program's isolated world, where its helpers live.
  void EvaluateInHelperWorld(const std::string& script, ResultFn done = {});

  // A helper script of the program, injected into the isolated world of the
  // top frame or of every frame, at document end (or start).
  void AddHelperScript(const std::string& source, bool allFrames, bool atStart = false);
  // A script of the program that page scripts must see (Ruffle's loader),
  // injected into the page's own world at document start or end.
  void AddPageScript(const std::string& source, bool allFrames, bool atStart);
  // Messages posted by helpers with orvixPost({type, ...}) (defined in the
  // program's world of every view), read by ParsePageMessage; every listener
  // gets every message of the view and takes the types it knows. The engine
  // may deliver a new window's messages to its opener's handlers, so each
  // message names its page and is handed to the view showing it. Only
  // helpers can post.
  void OnPageMessage(std::function<void(const PageMessage&)> listener);

  // The five events of the old browser control.
  std::function<void(const std::string& url)> OnBeforeNavigate2;
  std::function<void(const std::string& url, bool topDocument)> OnDocumentComplete;
  // Returns the browser that shows the new window, or null to refuse it; the
  // address the window asks for is given for those that load it themselves.
  std::function<TWebBrowser*(const std::string& url)> OnNewWindow2;
  std::function<void(int command, bool enable)> OnCommandStateChange;
  std::function<void(const std::string& text)> OnTitleChange;

  static TWebBrowser* FromView(WebKitWebView* view);

  // A drag from another program over any view, and its drop: what it means
  // is the window's to decide. Each returns whether it took the event; until
  // they are set, such drags are refused.
  struct ForeignDropHandler {
    std::function<bool(GdkDragContext*, guint time)> motion, drop;
  };
  static ForeignDropHandler ForeignDrops;
  // A tab's element full screen (the Fullscreen API: the program's own
  // request, a page's or Ruffle's): `entering` is told before the engine
  // makes the window full screen, and its end before the engine gives the
  // window back. Side pages have no full screen.
  static std::function<void(TWebBrowser&, bool entering)> OnElementFullScreen;
  unsigned Id() const { return id_; }

 private:
  struct Pending;
  void Connect();
  void ConnectMessages();
  void RaiseBeforeNavigate(const std::string& url);
  void UpdateCommands();
  void Finish(const std::shared_ptr<Pending>& p, GObject* source, GAsyncResult* res, bool call);
  void Run(const std::string& script, const char* world, ResultFn done);

  static void Route(const std::string& token, const PageMessage& message);
  // Asks the view for its page's token, for the messages of asking `ask` and before.
  void AskToken(unsigned ask);
  static void TokenAnswered(unsigned view, unsigned ask, const std::string& token);
  void Deliver(const PageMessage& message);
  std::string pageToken_;  // of the page shown, once asked

  Kind kind_;
  unsigned id_;
  WebKitWebView* view_ = nullptr;  // floating reference sunk: we own one
  GObjectPtr<WebKitUserContentManager> content_;
  std::vector<SignalConnection> connections_;
  std::vector<std::function<void(const PageMessage&)>> listeners_;
  std::optional<std::string> ownNavigation_;  // one-shot token of Navigate
  std::optional<std::string> onlyPage_;
  unsigned navigations_ = 0;
  unsigned documents_ = 0;
  bool lastLoadFinished_ = false;
  std::optional<bool> reportedBack_, reportedForward_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The isolated script world of the program's helpers.
extern const char* const kHelperWorld;
