#pragma once
// A picture of the movie a tab shows, for the side list to show a kept game
// by: where the page shows its movie, then the view's own snapshot, cut to
// the movie and scaled down (CutPicture), as a PNG. Asked for when the game
// is kept, it may come after the game has been stored.
#include <functional>
#include <memory>
#include <string>

class TWebBrowser;

class TKeptPicture {
 public:
  // Asks for the picture of what `browser` shows now. A page that navigates
  // meanwhile, or shows no movie, gives none.
  explicit TKeptPicture(TWebBrowser& browser);

  // Keeps the picture as that of the stored movie `movieName` in `folder`
  // (with its trailing '/'): now when it has come, otherwise once it comes,
  // when `late` is called if it was kept. Nothing when none comes or it
  // cannot be kept; a picture never fails a game.
  void KeepFor(const std::string& folder, const std::string& movieName, std::function<void()> late);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
