// The main window's side pages: the header's clicks and state elements, the
// side list's new windows, and folding the side list.
#include <filesystem>
#include <stdexcept>

#include "app/ExceptionLog.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "config/ProgramPaths.h"
#include "config/U_Config.h"
#include "platform/StartPage.h"
#include "pages/SideContract.h"
#include "platform/PageScripts.h"


void TMainForm::ConnectSidePages() {
  wb_top->AddHelperScript(PageScript("header-helper.js"), false);
  wb_top->OnPageMessage([this](const PageMessage& message) {
    const auto* click = std::get_if<HeaderMessage>(&message);
    // Only the shipped header page, loaded completely, in its top frame,
    // speaks for the user; nothing is acted on while a dialog or menu of the
    // program is open.
    if (!click || !click->top || !headerConnected_ || wb_top->LocationURL() != TopPagePath || ModalLoopRunning())
      return;
    TopPageClick(click->id);
  });
  wb_top->OnDocumentComplete = [this](const std::string&, bool top) {
    if (top) wb_topDownloadComplete();
  };
  wb_top->OnBeforeNavigate2 = [this](const std::string&) { wb_topBeforeNavigate2(); };
  wb_left->OnNewWindow2 = [this](const std::string& url) { return wb_leftNewWindow2(url); };
}

void TMainForm::wb_topDownloadComplete() {
  // The click handling follows the header document that has just loaded.
  headerConnected_ = wb_top->LocationURL() == TopPagePath;
}

void TMainForm::wb_topBeforeNavigate2() { headerConnected_ = false; }

TWebBrowser* TMainForm::wb_leftNewWindow2(const std::string& url) {
  // A new tab that loads the address itself: no opener into the side page.
  pager_games->AddPage(url, true);
  return nullptr;
}

void TMainForm::TopPageClick(const std::string& id) {
  auto command = CommandForId(id);
  TWebPageEx* active = pager_games->ActivePage();
  try {
    if (command) switch (*command) {
        case HeaderCommand::ShowLeftView:
          ToggleLeftBar();
          break;
        case HeaderCommand::Back:
          if (active) active->Browser->GoBack();
          break;
        case HeaderCommand::Forward:
          if (active) active->Browser->GoForward();
          break;
        case HeaderCommand::Stop:
          if (active) active->Browser->Stop();
          break;
        case HeaderCommand::Refresh:
          if (active) active->Browser->Refresh();
          break;
        case HeaderCommand::HomePage:
          if (TWebPageEx* home = pager_games->Page(0)) {
            home->Browser->Navigate(HomeTabAddress(Config->HomePage));
            pager_games->set_current_page(0);
          }
          break;
        case HeaderCommand::Collect:
          if (std::filesystem::exists(DataPath("gamefavorites.xml")) && Collect) Collect();
          break;
        case HeaderCommand::Download:
          if (std::filesystem::exists(DataPath("gamelocal.xml")) && Download) Download();
          break;
        case HeaderCommand::BossKey:
          if (HideMainWindow)
            HideMainWindow();
          else
            iconify();
          break;
      }
  } catch (...) {
    // A failing command ends the click: no toolbar update, nothing logged.
    return;
  }
  UpdateToolbarState(false);
}

void TMainForm::UpdateToolbarState(bool logFailure) {
  ToolbarInputs in;
  if (TWebPageEx* a = pager_games ? pager_games->ActivePage() : nullptr) {
    in.hasActiveTab = true;
    in.canBack = a->CanBack;
    in.canForward = a->CanForward;
    in.isBusy = a->IsBusy;
    // A movie or a bundle opened from disk can be kept as a downloaded one is.
    in.hasMovie = a->HasMovie || a->ShowsOpenedFile() || a->ShowsOpenedBundle();
  }
  in.leftVisible = pnl_left && pnl_left->get_visible();
  wb_top->EvaluateInHelperWorld(ToolbarScript(ToolbarWrites(in)), [logFailure](const ScriptResult& r) {
    if (r.error && logFailure) appEventsException(std::runtime_error(*r.error));
  });
}

void TMainForm::pager_gamesChange() {
  // Tab events while the side pages still load leave the header alone.
  if (!wb_left || !wb_top || wb_left->Busy() || wb_top->Busy()) return;
  if (!wb_left->ReadyStateComplete() && !wb_top->ReadyStateComplete()) return;
  UpdateToolbarState(true);
}

void TMainForm::ToggleLeftBar() {
  if (!pnl_left) return;
  // Folding hides the fold bar too; the box keeps it right of the side list.
  pnl_left->set_visible(!pnl_left->get_visible());
  pnl_split->set_visible(pnl_left->get_visible());
  btn_split->set_label(pnl_left->get_visible() ? "▲" : "▼");
  AdjustLayout();
  UpdateToolbarState(true);
}

void TMainForm::FoldBarReveal(double rootX) {
  if (!pnl_left || pnl_left->get_visible() || !get_window()) return;
  int ox = 0, oy = 0;
  get_window()->get_origin(ox, oy);
  bool show = rootX - ox < 5;
  if (pnl_split->get_visible() != show) pnl_split->set_visible(show);
}
