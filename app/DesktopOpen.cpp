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

std::vector<OpenTarget> JudgeGiven(const std::vector<std::string>& given, const std::string& cwd,
                                   const std::function<void(const std::string&)>& printErr) {
  std::vector<OpenTarget> targets;
  for (const std::string& g : given) {
    targets.push_back(JudgeOpenTarget(g, cwd));
    if (targets.back().kind == OpenTarget::Kind::Refused && printErr) printErr("orvix: " + targets.back().refusal);
  }
  return targets;
}

int OpenJudged(TMainForm& form, const std::vector<OpenTarget>& targets) {
  std::vector<std::string> refused;
  for (const OpenTarget& t : targets) {
    if (t.kind == OpenTarget::Kind::Refused)
      refused.push_back(t.refusal);
    else
      OpenTargetInTab(form, t);
  }
  TellRefusals(refused);
  return static_cast<int>(refused.size());
}

int OpenGiven(TMainForm& form, const std::vector<std::string>& given, const std::string& cwd,
              const std::function<void(const std::string&)>& printErr) {
  return OpenJudged(form, JudgeGiven(given, cwd, printErr));
}

void TellRefusals(const std::vector<std::string>& messages) {
  static std::deque<std::string> waiting;
  static bool scheduled = false;
  waiting.insert(waiting.end(), messages.begin(), messages.end());
  if (scheduled || waiting.empty()) return;
  scheduled = true;
  // A message box runs its own loop; those that come meanwhile wait for it.
  Glib::signal_idle().connect_once([] {
    Guarded([] {
      while (!waiting.empty()) {
        std::string text = waiting.front();
        waiting.pop_front();
        ShowMessageBox(text, MainForm);
      }
    });
    scheduled = false;
  });
}
