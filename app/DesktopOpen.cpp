#include "app/DesktopOpen.h"

#include <glibmm/main.h>

#include <deque>

#include "app/F_MainForm.h"
#include "app/MessageBox.h"
#include "library/BundleImport.h"
#include "platform/DesktopHosts.h"
#include "platform/GuardedCallback.h"

void OpenTargetInTab(TMainForm& form, const OpenTarget& t) {
  if (!form.pager_games) return;
  if (t.kind == OpenTarget::Kind::Address) {
    form.pager_games->AddPage(t.address, true);
    return;
  }
  if (t.kind == OpenTarget::Kind::Bundle) return OpenBundleInTab(form, t);
  if (t.kind != OpenTarget::Kind::Movie) return;
  TWebPageEx* page = form.pager_games->AddPage("", true);
  // The token is this tab's alone: no other view can read the file with it.
  const std::string address = OpenedMovieAddress(IssueLocalMovieToken(page->Browser->View(), t.path, t.facts));
  page->Browser->Navigate(address);
  // The navigation start has been raised inside Navigate: these stay.
  const std::string title = MovieFileTitle(t.path);
  page->SetCaption(title);
  page->GameTitle = title;
  page->OpenedFile = t.path;
  page->OpenedAddress = address;
  page->OpenedFacts = t.facts;
}

StartOutcome JudgeGiven(const std::vector<std::string>& given, const std::string& cwd,
                        const std::function<void(const std::string&)>& printErr) {
  std::vector<OpenTarget> targets;
  targets.reserve(given.size());
  for (const std::string& g : given) targets.push_back(JudgeOpenTarget(g, cwd));
  StartOutcome outcome = SettleStart(std::move(targets));
  if (printErr)
    for (const std::string& line : outcome.refusals) printErr("orvix: " + line);
  return outcome;
}

int OpenJudged(TMainForm& form, const StartOutcome& outcome) {
  for (const OpenTarget& t : outcome.open) OpenTargetInTab(form, t);
  if (!outcome.message.empty()) TellRefusals({outcome.message});
  return static_cast<int>(outcome.open.size());
}

int OpenGiven(TMainForm& form, const std::vector<std::string>& given, const std::string& cwd,
              const std::function<void(const std::string&)>& printErr) {
  return OpenJudged(form, JudgeGiven(given, cwd, printErr));
}

namespace {

std::deque<std::string>& WaitingRefusals() {
  static std::deque<std::string> waiting;
  return waiting;
}
bool refusalShows = false;  // a box of them shows, or is about to

// The next message, once the one before has been closed.
void TellNextRefusal() {
  std::deque<std::string>& waiting = WaitingRefusals();
  if (waiting.empty()) {
    refusalShows = false;
    return;
  }
  std::string text = std::move(waiting.front());
  waiting.pop_front();
  ShowMessageBox(text, MainForm, [] { TellNextRefusal(); });
}

}  // namespace

void TellRefusals(const std::vector<std::string>& messages) {
  std::deque<std::string>& waiting = WaitingRefusals();
  waiting.insert(waiting.end(), messages.begin(), messages.end());
  if (refusalShows || waiting.empty()) return;
  refusalShows = true;
  // Those that come while a box shows wait for it.
  Glib::signal_idle().connect_once([] { Guarded([] { TellNextRefusal(); }); });
}
