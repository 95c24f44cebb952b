#include "app/F_MainForm.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "app/ApplicationTitle.h"
#include "app/LayoutRules.h"
#include "app/MovieFullScreen.h"
#include "app/OpenPrompts.h"
#include "app/StatusIcons.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "config/U_Config.h"
#include "platform/DesktopHosts.h"
#include "platform/ExternalBrowser.h"
#include "platform/StartPage.h"
#include "platform/PageScripts.h"
#include "platform/WebEngine.h"

TMainForm* MainForm = nullptr;

namespace {
void Clickable(TClickBox& box, Gtk::Widget& child, std::function<void()> click) {
  box.add(child);
  box.OnClick = std::move(click);
}
}  // namespace

TMainForm::TMainForm() { FormCreate(); }

TMainForm::~TMainForm() {
  tray.reset();
  movieFullScreen.reset();
  openPrompts.reset();
  // The tabs go first, then the side views, while the panels still exist.
  if (pager_games) pager_games->OnChange = nullptr;
  library.reset();
  pager_games.reset();
  wb_top.reset();
  wb_left.reset();
}

void TMainForm::ApplyStyle() {
  auto css = Gtk::CssProvider::create();
  css->load_from_data(ResourceText("style/main.css"));
  Gtk::StyleContext::add_provider_for_screen(get_screen(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  get_style_context()->add_class("orvix-main");
}

void TMainForm::BuildStatusBar() {
  pnl_bottom.set_size_request(-1, 20);
  pnl_bottom.get_style_context()->add_class("orvix-status");
  img_update.set(DrawUpdateIcon());
  img_home.set(DrawHomeIcon());
  img_report.set(DrawReportIcon());
  lbl_update.set_text(Tr("检查更新"));
  lbl_home.set_text(Tr("软件官方网站"));
  lbl_report.set_text(Tr("提提意见"));
  for (Gtk::Label* l : {&lbl_softversion, &lbl_update, &lbl_home, &lbl_report}) l->set_xalign(0);
  Clickable(img_home_box, img_home, [this] { lbl_homeClick(); });
  Clickable(lbl_home_box, lbl_home, [this] { lbl_homeClick(); });
  Clickable(img_report_box, img_report, [this] { lbl_reportClick(); });
  Clickable(lbl_report_box, lbl_report, [this] { lbl_reportClick(); });
  Clickable(img_update_box, img_update, [this] { updates.lbl_updateClick(); });
  Clickable(lbl_update_box, lbl_update, [this] { updates.lbl_updateClick(); });
  // Positions on the 958-pixel design bar; right-anchored items follow the
  // right edge.
  pnl_bottom.Put(lbl_softversion, 6, 4, 179, 14, false);
  pnl_bottom.Put(img_update_box, 196, 3, 14, 14, false);
  pnl_bottom.Put(lbl_update_box, 213, 4, 48, 14, false);
  // The picture and the slider take their own places on the bar.
  volume.remove(volume.img_wave);
  volume.remove(volume.tb_wave);
  pnl_bottom.Put(volume.img_wave, 561, 0, 20, 20, true);
  pnl_bottom.Put(volume.tb_wave, 584, -4, 113, 23, true);
  pnl_bottom.Put(img_home_box, 732, 0, 20, 20, true);
  pnl_bottom.Put(lbl_home_box, 754, 4, 72, 14, true);
  pnl_bottom.Put(img_report_box, 860, 0, 20, 18, true);
  pnl_bottom.Put(lbl_report_box, 882, 4, 48, 14, true);
}

void TMainForm::FormCreate() {
  // 1. Caption, and the application title from it.
  set_title(Config->SoftName);
  SetApplicationTitle(get_title(), true);
  // 2. Version label.
  lbl_softversion.set_text(Tr("主程序版本：") + Config->Version);
  // 3. Mute picture, then slider position, from the sound server.
  volume.StartUp();
  // 4. The tray icon, with the application title as its tip.
  tray = std::make_unique<TTrayIcon>(*this);
  HideMainWindow = [] { ::HideMainWindow(); };
  // 5. Side pages, served by the program's own scheme.
  LeftPagePath = "orvix://data/left.html";
  TopPagePath = "orvix://data/top.html";
  InitWebEngine({ShippedDataPath(""), ShippedDataPath("ruffle/"), ShippedDataPath("Flash/swf.htm"),
                 UserDataPath("Flash/"), UserDataPath("")});
  // The start page goes to the home tab alone, the first tab for the run.
  SetStartPage(ShippedDataPath("start/index.html"), UserDataPath("Config.dat"), [this](WebKitWebView* v) {
    TWebPageEx* home = pager_games ? pager_games->Page(0) : nullptr;
    return home && home->Browser && home->Browser->View() == v;
  });

  // 6. Size, constraints, colour.
  ApplyStyle();
  set_icon(DrawAppIcon(48));
  set_default_size(960, 680);
  Gdk::Geometry g{};
  g.min_width = 800;
  g.min_height = 600;
  set_geometry_hints(*this, g, Gdk::HINT_MIN_SIZE);
  set_position(Gtk::WIN_POS_CENTER);
  BuildStatusBar();

  // 7. Side list panel, fold bar and its button.
  pnl_left = std::make_unique<TClipPanel>();
  pnl_left->set_size_request(170, -1);
  pnl_left->get_style_context()->add_class("orvix-window-colour");
  pnl_split = std::make_unique<TClipPanel>();
  pnl_split->set_size_request(10, -1);
  pnl_split->get_style_context()->add_class("orvix-fold-bar");
  btn_split = std::make_unique<Gtk::Button>("▲");
  btn_split->set_size_request(10, 80);
  btn_split->get_style_context()->add_class("orvix-split-button");
  btn_split->set_relief(Gtk::RELIEF_NONE);
  btn_split->set_can_focus(false);
  btn_split->signal_clicked().connect([this] { ToggleLeftBar(); });
  pnl_split->put(*btn_split, 0, 0);
  pnl_split->place = [this](const Gtk::Allocation& a) {
    Gtk::Allocation c(0, SplitButtonTop(a.get_height(), 80), a.get_width(), 80);
    btn_split->size_allocate(c);
  };
  content_.pack_start(*pnl_left, Gtk::PACK_SHRINK);
  content_.pack_start(*pnl_split, Gtk::PACK_SHRINK);

  // 8. Main panel with the header panel.
  pnl_main = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pnl_top = std::make_unique<TClipPanel>();
  pnl_top->set_size_request(-1, 35);
  pnl_top->get_style_context()->add_class("orvix-window-colour");
  pnl_main->pack_start(*pnl_top, Gtk::PACK_SHRINK);
  content_.pack_start(*pnl_main, Gtk::PACK_EXPAND_WIDGET);

  // 9. The two side browsers, related to each other only, each kept to its
  // shipped page.
  wb_top = std::make_unique<TWebBrowser>(TWebBrowser::Kind::SidePage);
  wb_left = std::make_unique<TWebBrowser>(TWebBrowser::Kind::SidePage, wb_top.get());
  wb_top->KeepToPage(TopPagePath);
  wb_left->KeepToPage(LeftPagePath);
  gtk_fixed_put(GTK_FIXED(pnl_left->gobj()), wb_left->Widget(), -2, -2);
  gtk_fixed_put(GTK_FIXED(pnl_top->gobj()), wb_top->Widget(), -2, -2);
  ConnectSidePages();
  auto placeBrowser = [](TWebBrowser* b) {
    return [b](const Gtk::Allocation& a) {
      LayoutRect r = SideBrowserRect(a.get_width(), a.get_height());
      GtkAllocation c{r.x, r.y, r.width, r.height};
      gtk_widget_size_allocate(b->Widget(), &c);
    };
  };
  pnl_left->place = placeBrowser(wb_left.get());
  pnl_top->place = placeBrowser(wb_top.get());

  // 10. The game tabs.
  pager_games = std::make_unique<TWebPageControlEx>();
  pager_games->get_style_context()->add_class("orvix-tabs");
  pager_games->OnChange = [this](TWebPageControlEx*) { pager_gamesChange(); };
  pnl_main->pack_start(*pager_games, Gtk::PACK_EXPAND_WIDGET);

  root_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  root_.pack_start(pnl_bottom, Gtk::PACK_SHRINK);
  pnl_overlay.add(root_);
  add(pnl_overlay);
  pnl_overlay.show_all();

  // 11. Layout, 12. the side pages, 13. the home tab, which has no close
  // button and stays for the whole run.
  AdjustLayout();
  wb_left->Navigate(LeftPagePath);
  wb_top->Navigate(TopPagePath);
  TWebPageEx* home = pager_games->AddPage("", false);
  // The start page's helper is there before its first load.
  openPrompts = std::make_unique<TOpenPrompts>(*this);
  openPrompts->ConnectStartPage(*home);
  home->Browser->Navigate(HomeTabAddress(Config->HomePage));
  movieFullScreen = std::make_unique<TMovieFullScreen>(*this);

  library = std::make_unique<TGameLibrary>(*this);
  Collect = [this] { library->Collect(); };
  Download = [this] { library->Download(); };
}

void TMainForm::AdjustLayout() {
  // The panels place their children by the layout rules at every
  // allocation; a new allocation is all that is needed.
  if (pnl_left) pnl_left->queue_resize();
  if (pnl_top) pnl_top->queue_resize();
  if (pnl_split) pnl_split->queue_resize();
}

void TMainForm::FormClose() {
  if (tray) tray->Remove();
}

void TMainForm::lbl_homeClick() { OpenInDefaultBrowser(Config->HomePage); }
void TMainForm::lbl_reportClick() { OpenInDefaultBrowser(Config->ReportURL); }
