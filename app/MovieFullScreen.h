#pragma once
// The game's movie alone on the whole screen: the element full screen of
// its player in the tab's view, while the window hides its header, side
// list, tab row and status bar. The program's F11 asks for it, and so may
// a page or Ruffle (a movie's own request); leaving it gives back the
// window as it was.
#include <sigc++/connection.h>
#include <sigc++/trackable.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"

class TMainForm;
class TWebBrowser;
class TWebPageEx;

class TMovieFullScreen : public sigc::trackable {
 public:
  explicit TMovieFullScreen(TMainForm& form);
  ~TMovieFullScreen();
  TMovieFullScreen(const TMovieFullScreen&) = delete;
  TMovieFullScreen& operator=(const TMovieFullScreen&) = delete;

  // A movie has the screen.
  bool Active() const { return saved_.has_value(); }
  // Asks the player of `page`'s movie for the full screen; `noPlayer` runs
  // when the page shows none.
  void Enter(TWebPageEx& page, std::function<void()> noPlayer);
  // Gives the screen back.
  void Leave();

 private:
  void Entered(TWebBrowser& browser);
  void Left(TWebBrowser& browser);
  // The window's parts as they were; the window's own full screen too
  // unless the engine gives it back itself.
  void Restore(bool windowToo);
  void SetWindowFullScreenSoon(bool full);

  struct Saved {
    bool left, split, top, bottom, tabs, border, windowFullScreen;
  };
  TMainForm& form_;
  std::optional<Saved> saved_;
  GWeakPtr<WebKitWebView> view_;
  // The window's own state from before the last movie took the screen.
  bool windowBefore_ = false;
  sigc::connection switched_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
