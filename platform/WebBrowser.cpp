#include "platform/WebBrowser.h"

#include <memory>
#include <regex>
#include <set>

#include "platform/GuardedCallback.h"
#include "platform/PageScripts.h"
#include "platform/PlayerViews.h"
#include "platform/SchemePaths.h"
#include "platform/WebEngine.h"

const char* const kHelperWorld = "orvix";

namespace {
const char* const kSelfKey = "orvix-browser";
// The one message handler of every view, in the program's world.
const char* const kMessageHandler = "orvix";

// Every live browser by its id, so a message reaches the view that sent it.
std::map<unsigned, TWebBrowser*>& Browsers() {
  static auto* browsers = new std::map<unsigned, TWebBrowser*>;
  return *browsers;
}
unsigned nextId = 1;

// Messages whose page is not known yet, while the views are asked for theirs.
struct PendingMessage {
  std::string token;
  PageMessage message;
  unsigned ask;                   // the asking that went out for it
  std::set<unsigned> unanswered;  // the views that have not answered it yet
};
std::vector<PendingMessage>& Undelivered() {
  static auto* pending = new std::vector<PendingMessage>;
  return *pending;
}
// A view that never answers does not make them pile up.
constexpr std::size_t kMaxUndelivered = 1024;
unsigned lastAsk = 0;

std::string Str(const gchar* s) { return s ? s : ""; }

ScriptResult FromJsc(JSCValue* v) {
  ScriptResult r;
  if (!v) return r;
  if (jsc_value_is_undefined(v) || jsc_value_is_null(v)) {
    r.json = jsc_value_is_null(v) ? "null" : "undefined";
    return r;
  }
  r.isNullish = false;
  r.isString = jsc_value_is_string(v);
  r.isNumber = jsc_value_is_number(v);
  r.isBoolean = jsc_value_is_boolean(v);
  if (r.isNumber) r.number = jsc_value_to_double(v);
  if (r.isBoolean) r.boolean = jsc_value_to_boolean(v);
  gchar* s = jsc_value_to_string(v);
  r.str = Str(s);
  g_free(s);
  gchar* j = jsc_value_to_json(v, 0);
  r.json = j ? j : "undefined";
  g_free(j);
  if (jsc_value_is_object(v) && !jsc_value_is_array(v) && !jsc_value_is_function(v)) {
    if (gchar** names = jsc_value_object_enumerate_properties(v)) {
      for (gchar** n = names; *n; ++n) {
        JSCValue* pv = jsc_value_object_get_property(v, *n);
        if (pv && !jsc_value_is_undefined(pv) && !jsc_value_is_null(pv)) {
          gchar* ps = jsc_value_to_string(pv);
          r.props[*n] = Str(ps);
          g_free(ps);
        }
        if (pv) g_object_unref(pv);
      }
      g_strfreev(names);
    }
  }
  return r;
}
}  // namespace

struct TWebBrowser::Pending {
  TWebBrowser* self;
  std::shared_ptr<bool> alive;
  unsigned navigation;
  ResultFn done;
  bool call;  // a function call rather than an evaluation
};

TWebBrowser::ForeignDropHandler TWebBrowser::ForeignDrops;
std::function<void(TWebBrowser&, bool)> TWebBrowser::OnElementFullScreen;

TWebBrowser* TWebBrowser::FromView(WebKitWebView* view) {
  return view ? static_cast<TWebBrowser*>(g_object_get_data(G_OBJECT(view), kSelfKey)) : nullptr;
}

TWebBrowser::TWebBrowser(Kind kind, TWebBrowser* relatedTo) : kind_(kind), id_(nextId++) {
  Browsers()[id_] = this;
  content_ = GObjectPtr<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  {
    const std::string prologue = PageScriptCall("post.js", ScriptConfig().Set("view", id_));
    WebKitUserScript* s =
        webkit_user_script_new_for_world(prologue.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kHelperWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_.get(), s);
    webkit_user_script_unref(s);
  }
  GObject* v;
  if (relatedTo)
    v = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relatedTo->view_, "user-content-manager",
                              content_.get(), nullptr));
  else
    v = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", WebEngineContext(), "user-content-manager",
                              content_.get(), nullptr));
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(v));
  g_object_set_data(G_OBJECT(view_), kSelfKey, this);
  WebKitSettings* s = webkit_web_view_get_settings(view_);
  g_object_set(s, "allow-file-access-from-file-urls", FALSE, "allow-universal-access-from-file-urls", FALSE,
               "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
               "enable-fullscreen", kind_ == Kind::Tab, nullptr);
  if (kind_ == Kind::SidePage)
    // Two small pages of the program's own: drawn without a GL context in
    // their web process, and with none of what games need.
    g_object_set(s, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-webgl", FALSE,
                 "enable-webaudio", FALSE, "enable-media", FALSE, "enable-page-cache", FALSE, nullptr);
  Connect();
  ConnectMessages();
  if (kind_ == Kind::Tab) {
    AddHelperScript(PageScript("document-helper.js"), true);
    OnPageMessage([this](const PageMessage& message) {
      const auto* m = std::get_if<CompleteMessage>(&message);
      if (m && OnDocumentComplete) OnDocumentComplete(m->top ? LocationURL() : m->url, m->top);
    });
  }
}

TWebBrowser::~TWebBrowser() {
  Browsers().erase(id_);
  // It answers no asking any more.
  TokenAnswered(id_, lastAsk, "");
  *alive_ = false;
  connections_.clear();
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), kMessageHandler,
                                                                        kHelperWorld);
  g_object_set_data(G_OBJECT(view_), kSelfKey, nullptr);
  webkit_web_view_stop_loading(view_);
  gtk_widget_destroy(GTK_WIDGET(view_));
  g_object_unref(view_);
}

void TWebBrowser::Connect() {
  auto* v = view_;
  connections_.push_back(ConnectGuarded<gboolean(WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      v, "decide-policy", [this](WebKitPolicyDecision* d, WebKitPolicyDecisionType type) -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
          auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
          std::string uri = Str(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
          if (onlyPage_ && uri != *onlyPage_) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
          // Only a view the program made a player shows the player page;
          // no page can start a kept game elsewhere.
          if (IsPlayerPageAddress(uri) && !IsPlayerView(view_)) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
          // A server redirect continues the same navigation.
          if (webkit_navigation_action_is_redirect(action)) return FALSE;
          if (ownNavigation_ && *ownNavigation_ == uri) {
            ownNavigation_.reset();  // already raised by Navigate
            return FALSE;
          }
          RaiseBeforeNavigate(uri);
          return FALSE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
          auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
          // A new window is no player view.
          if (IsPlayerPageAddress(Str(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
          auto* response = WEBKIT_RESPONSE_POLICY_DECISION(d);
          // What the engine cannot show would become a download nobody asked for.
          if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
          // The player page is a top document or nothing.
          const std::string uri = Str(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
          if (!webkit_response_policy_decision_is_main_frame_main_resource(response) && IsPlayerPageAddress(uri)) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
        }
        return FALSE;
      }));
  // A drop from anywhere but the view itself (another tab, another program)
  // would navigate it, or run as its page when it is a javascript: link.
  // What such a drop means is the program's to decide: one from another
  // program goes to ForeignDrops, one from inside the program means
  // nothing. A page's own drag and drop goes on: the engine handles drops
  // after these handlers.
  connections_.push_back(ConnectGuarded<gboolean(GdkDragContext*, gint, gint, guint)>(
      v, "drag-motion", [v](GdkDragContext* c, gint, gint, guint time) -> gboolean {
        GtkWidget* source = gtk_drag_get_source_widget(c);
        if (source == GTK_WIDGET(v)) return FALSE;
        if (!source && ForeignDrops.motion && ForeignDrops.motion(c, time)) return TRUE;
        gdk_drag_status(c, static_cast<GdkDragAction>(0), time);
        return TRUE;
      }));
  connections_.push_back(ConnectGuarded<gboolean(GdkDragContext*, gint, gint, guint)>(
      v, "drag-drop", [v](GdkDragContext* c, gint, gint, guint time) -> gboolean {
        GtkWidget* source = gtk_drag_get_source_widget(c);
        if (source == GTK_WIDGET(v)) return FALSE;
        if (!source && ForeignDrops.drop && ForeignDrops.drop(c, time)) return TRUE;
        gtk_drag_finish(c, FALSE, FALSE, time);
        return TRUE;
      }));
  connections_.push_back(ConnectGuarded<void(WebKitLoadEvent)>(v, "load-changed", [this](WebKitLoadEvent e) {
    if (e == WEBKIT_LOAD_STARTED) {
      ++navigations_;
      ++documents_;
      lastLoadFinished_ = false;
    } else if (e == WEBKIT_LOAD_FINISHED) {
      lastLoadFinished_ = true;
      if (OnDocumentComplete) OnDocumentComplete(LocationURL(), true);
    }
  }));
  connections_.push_back(ConnectGuarded<void(GParamSpec*)>(v, "notify::is-loading", [this](GParamSpec*) {
    if (OnCommandStateChange) OnCommandStateChange(CSC_UPDATECOMMANDS, true);
  }));
  connections_.push_back(ConnectGuarded<void(WebKitBackForwardListItem*, gpointer)>(
      webkit_web_view_get_back_forward_list(v), "changed",
      [this](WebKitBackForwardListItem*, gpointer) { UpdateCommands(); }));
  connections_.push_back(ConnectGuarded<void(GParamSpec*)>(v, "notify::title", [this](GParamSpec*) {
    // A new document starts without a title; its address stays the caption
    // until it names itself.
    std::string t = Title();
    if (!t.empty() && OnTitleChange) OnTitleChange(t);
  }));
  connections_.push_back(
      ConnectGuarded<GtkWidget*(WebKitNavigationAction*)>(v, "create", [this](WebKitNavigationAction* a) -> GtkWidget* {
        std::string uri = Str(webkit_uri_request_get_uri(webkit_navigation_action_get_request(a)));
        if (IsPlayerPageAddress(uri)) return nullptr;
        TWebBrowser* b = OnNewWindow2 ? OnNewWindow2(uri) : nullptr;
        return b ? b->Widget() : nullptr;
      }));
  // No dialog of the engine's own ever shows.
  connections_.push_back(ConnectGuarded<gboolean(WebKitScriptDialog*)>(v, "script-dialog", [](WebKitScriptDialog* d) {
    switch (webkit_script_dialog_get_dialog_type(d)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(d, FALSE);
        break;
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(d, TRUE);
        break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT:
        webkit_script_dialog_prompt_set_text(d, webkit_script_dialog_prompt_get_default_text(d));
        break;
      default:
        break;
    }
    return TRUE;
  }));
  // window.print() would open the print dialog whenever a page likes.
  connections_.push_back(
      ConnectGuarded<gboolean(WebKitPrintOperation*)>(v, "print", [](WebKitPrintOperation*) { return TRUE; }));
  connections_.push_back(ConnectGuarded<gboolean(WebKitAuthenticationRequest*)>(
      v, "authenticate", [](WebKitAuthenticationRequest* r) {
        webkit_authentication_request_cancel(r);
        return TRUE;
      }));
  connections_.push_back(ConnectGuarded<gboolean(WebKitPermissionRequest*)>(
      v, "permission-request", [](WebKitPermissionRequest* r) {
        webkit_permission_request_deny(r);
        return TRUE;
      }));
  connections_.push_back(ConnectGuarded<gboolean(gchar*, GTlsCertificate*, GTlsCertificateFlags)>(
      v, "load-failed-with-tls-errors", [](gchar*, GTlsCertificate*, GTlsCertificateFlags) { return TRUE; }));
  // The engine's own handling then makes the window full screen or gives it
  // back; the window hides its other parts meanwhile.
  for (bool entering : {true, false})
    connections_.push_back(ConnectGuarded<gboolean()>(v, entering ? "enter-fullscreen" : "leave-fullscreen",
                                                      [this, entering]() -> gboolean {
                                                        if (OnElementFullScreen) OnElementFullScreen(*this, entering);
                                                        return FALSE;
                                                      }));
  connections_.push_back(ConnectGuarded<gboolean(WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*)>(
      v, "context-menu", [](WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*) { return TRUE; }));
}

void TWebBrowser::RaiseBeforeNavigate(const std::string& url) {
  ++navigations_;
  if (OnBeforeNavigate2) OnBeforeNavigate2(url);
}

void TWebBrowser::UpdateCommands() {
  bool back = CanGoBack(), forward = CanGoForward();
  if (OnCommandStateChange) {
    if (reportedBack_ != back) {
      reportedBack_ = back;
      OnCommandStateChange(CSC_NAVIGATEBACK, back);
    }
    if (reportedForward_ != forward) {
      reportedForward_ = forward;
      OnCommandStateChange(CSC_NAVIGATEFORWARD, forward);
    }
  }
}

void TWebBrowser::Navigate(const std::string& url) {
  // Checked here as well: the engine asks nothing before it runs a
  // javascript: address in the page.
  if (onlyPage_ && url != *onlyPage_) return;
  if (IsPlayerPageAddress(url) && !IsPlayerView(view_)) return;
  // The navigation start is raised before this returns, so what a caller sets
  // right after is not undone by it; the engine's own decision for the same
  // request is then skipped once.
  RaiseBeforeNavigate(url);
  ownNavigation_ = url;
  webkit_web_view_load_uri(view_, url.c_str());
  // The engine may normalise the address it reports (a trailing slash).
  if (const gchar* pending = webkit_web_view_get_uri(view_)) {
    if (url != pending) ownNavigation_ = pending;
  }
}

void TWebBrowser::GoBack() { webkit_web_view_go_back(view_); }
void TWebBrowser::GoForward() { webkit_web_view_go_forward(view_); }
void TWebBrowser::Stop() { webkit_web_view_stop_loading(view_); }
void TWebBrowser::Refresh() { webkit_web_view_reload(view_); }
bool TWebBrowser::Busy() const { return webkit_web_view_is_loading(view_); }
bool TWebBrowser::ReadyStateComplete() const { return lastLoadFinished_ && !Busy(); }
std::string TWebBrowser::LocationURL() const { return Str(webkit_web_view_get_uri(view_)); }
std::string TWebBrowser::Title() const { return Str(webkit_web_view_get_title(view_)); }
bool TWebBrowser::CanGoBack() const { return webkit_web_view_can_go_back(view_); }
bool TWebBrowser::CanGoForward() const { return webkit_web_view_can_go_forward(view_); }

void TWebBrowser::Finish(const std::shared_ptr<Pending>& p, GObject* source, GAsyncResult* res, bool call) {
  GError* error = nullptr;
  JSCValue* v = call ? webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error)
                     : webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
  ScriptResult r;
  if (error) {
    r.error = error->message ? error->message : "script failed";
    g_error_free(error);
  } else {
    r = FromJsc(v);
  }
  if (v) g_object_unref(v);
  // Results for a page that has gone or navigated again are dropped.
  if (!*p->alive || p->navigation != p->self->navigations_ || !p->done) return;
  p->done(r);
}

void TWebBrowser::Run(const std::string& script, const char* world, ResultFn done) {
  auto* p = new std::shared_ptr<Pending>(
      std::make_shared<Pending>(Pending{this, alive_, navigations_, std::move(done), false}));
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), static_cast<gssize>(script.size()), world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
        Guarded([&] { (*pending)->self->Finish(*pending, source, res, false); });
      },
      p);
}

void TWebBrowser::EvaluateScript(const std::string& script, ResultFn done) { Run(script, nullptr, std::move(done)); }

void TWebBrowser::EvaluateInHelperWorld(const std::string& script, ResultFn done) {
  Run(script, kHelperWorld, std::move(done));
}

void TWebBrowser::CallFunction(const std::string& name, const std::vector<std::string>& args, ResultFn done) {
  static const std::regex identifier(R"([A-Za-z_$][A-Za-z0-9_$]*)");
  if (!std::regex_match(name, identifier)) {
    if (done) {
      ScriptResult r;
      r.error = "not a function name";
      done(r);
    }
    return;
  }
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  std::string body = "return " + name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string key = "a" + std::to_string(i);
    g_variant_builder_add(&b, "{sv}", key.c_str(), g_variant_new_string(args[i].c_str()));
    body += (i ? ", " : "") + key;
  }
  body += ");";
  auto* p = new std::shared_ptr<Pending>(
      std::make_shared<Pending>(Pending{this, alive_, navigations_, std::move(done), true}));
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), g_variant_builder_end(&b), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
        Guarded([&] { (*pending)->self->Finish(*pending, source, res, true); });
      },
      p);
}

void TWebBrowser::AddHelperScript(const std::string& source, bool allFrames, bool atStart) {
  WebKitUserScript* s = webkit_user_script_new_for_world(
      source.c_str(), allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      atStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kHelperWorld,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), s);
  webkit_user_script_unref(s);
}

void TWebBrowser::Route(const std::string& token, const PageMessage& message) {
  for (auto& [id, b] : Browsers())
    if (b->pageToken_ == token) return b->Deliver(message);
  // Not known yet: every view is asked for its page's token. The message goes
  // to the view whose page has it, and nowhere once every view asked has
  // answered with another (its page has gone).
  auto& pending = Undelivered();
  if (pending.size() >= kMaxUndelivered) pending.erase(pending.begin());
  const unsigned ask = ++lastAsk;
  PendingMessage m{token, message, ask, {}};
  for (auto& [id, b] : Browsers()) m.unanswered.insert(id);
  pending.push_back(std::move(m));
  for (auto& [id, b] : Browsers()) b->AskToken(ask);
}

void TWebBrowser::AskToken(unsigned ask) {
  // Taken whatever the view does meanwhile, navigations included: the answer
  // names the page that gave it.
  struct Asked {
    unsigned view, ask;
  };
  static const std::string kScript = PageScript("page-token.js");
  webkit_web_view_evaluate_javascript(
      view_, kScript.c_str(), -1, kHelperWorld, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
        Guarded([&] {
          GError* error = nullptr;
          JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
          std::string token;
          if (v && jsc_value_is_string(v)) {
            gchar* t = jsc_value_to_string(v);
            token = t ? t : "";
            g_free(t);
          }
          if (v) g_object_unref(v);
          if (error) g_error_free(error);
          TokenAnswered(asked->view, asked->ask, token);
        });
      },
      new Asked{id_, ask});
}

void TWebBrowser::TokenAnswered(unsigned view, unsigned ask, const std::string& token) {
  auto it = Browsers().find(view);
  const bool live = it != Browsers().end() && !token.empty();
  if (live) it->second->pageToken_ = token;
  // Its page's messages, in the order they came; the others have one answer
  // more, for all asked before this one.
  std::vector<PendingMessage> its;
  auto& pending = Undelivered();
  for (auto p = pending.begin(); p != pending.end();) {
    if (live && p->token == token) {
      its.push_back(std::move(*p));
      p = pending.erase(p);
      continue;
    }
    if (p->ask <= ask) p->unanswered.erase(view);
    p = p->unanswered.empty() ? pending.erase(p) : p + 1;
  }
  for (const PendingMessage& m : its) {
    // A handler may close the view.
    auto b = Browsers().find(view);
    if (b == Browsers().end()) return;
    b->second->Deliver(m.message);
  }
}

void TWebBrowser::Deliver(const PageMessage& message) {
  // A listener may close the view.
  const std::shared_ptr<bool> alive = alive_;
  for (std::size_t i = 0; i < listeners_.size() && *alive; ++i) listeners_[i](message);
}

void TWebBrowser::AddPageScript(const std::string& source, bool allFrames, bool atStart) {
  WebKitUserScript* s = webkit_user_script_new(
      source.c_str(), allFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      atStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content_.get(), s);
  webkit_user_script_unref(s);
}

void TWebBrowser::OnPageMessage(std::function<void(const PageMessage&)> listener) {
  listeners_.push_back(std::move(listener));
}

void TWebBrowser::ConnectMessages() {
  // Connected before registering, so no message can slip in between. The
  // posted object is {view, token, message}; the message is read here, once.
  std::string signal = std::string("script-message-received::") + kMessageHandler;
  connections_.push_back(
      ConnectGuarded<void(WebKitJavascriptResult*)>(content_.get(), signal.c_str(), [](WebKitJavascriptResult* result) {
        JSCValue* v = result ? webkit_javascript_result_get_js_value(result) : nullptr;
        if (!v || !jsc_value_is_object(v)) return;
        JSCValue* token = jsc_value_object_get_property(v, "token");
        JSCValue* value = jsc_value_object_get_property(v, "message");
        gchar* t = token && jsc_value_is_string(token) ? jsc_value_to_string(token) : nullptr;
        gchar* j = value && jsc_value_is_object(value) ? jsc_value_to_json(value, 0) : nullptr;
        std::string tok = t ? t : "", json = j ? j : "";
        g_free(t);
        g_free(j);
        if (token) g_object_unref(token);
        if (value) g_object_unref(value);
        if (tok.empty()) return;
        if (auto message = ParsePageMessage(json)) Route(tok, *message);
      }));
  webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kMessageHandler, kHelperWorld);
}
