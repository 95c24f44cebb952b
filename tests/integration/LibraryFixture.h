#pragma once
// A real main window with the game library wired as the program wires it,
// over a data folder of the test's own: the lists and the movies folder that
// the side page and the local player read (the orvix: scheme is pointed
// there before the first view of the process exists), a game site on a
// loopback server, openbox as the window manager and the application's
// event filter installed. Modal dialogs of the program are answered from a
// timer, which runs inside their own loops, and recorded.
#include <gdkmm/monitor.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ApplicationTitle.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "config/ProgramPaths.h"
#include "config/U_Config.h"
#include "library/GameLibrary.h"
#include "platform/WebEngine.h"
#include "tests/integration/GtkPump.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Entries = std::vector<std::pair<std::string, std::string>>;  // title, address

// A message box of the program as the user saw it.
struct ShownBox {
  std::string caption, text;
  std::vector<std::string> buttons;  // their labels
  bool icon = false;
  bool centred = false;        // its middle within a few pixels of the screen's
  std::string listsWhenShown;  // both list files at that moment
};

// Every widget of type T inside `w`, depth first.
template <class T>
void FindWidgets(Gtk::Widget& w, std::vector<T*>& out) {
  if (auto* t = dynamic_cast<T*>(&w)) out.push_back(t);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (Gtk::Widget* child : c->get_children()) FindWidgets(*child, out);
}

class LibraryTest : public ::testing::Test {
 protected:
  static TempDir& Folder() {
    static TempDir dir;
    return dir;
  }
  static fs::path Data(const std::string& rel = "") { return Folder() / "Data" / rel; }
  static HttpServer& Server() {
    static HttpServer server;
    return server;
  }

  static void SetUpTestSuite() {
    fs::create_directories(Data("Flash"));
    WriteFile(Data("Config.dat"), "[System]\nSoftName=游戏盒子测试\nUpdatePath=\nHomePage=" +
                                      Server().Url("/home.html") + "\nReportURL=about:blank\nCheckURL=\n");
    WriteFile(Folder() / "orvix", "");
    Server().Add("/home.html", "text/html", "<html><head><title>home</title></head><body>home</body></html>");
    static TConfig config((Folder() / "orvix").string());
    Config = &config;
    // The shipped pages, Ruffle and the player page from the build; the
    // lists and the movies from the test's folder.
    InitWebEngine({ShippedDataPath(""), ShippedDataPath("ruffle/"), ShippedDataPath("Flash/swf.htm"),
                   Data("Flash").string(), Data().string()});
  }

  void SetUp() override {
    fs::remove_all(Data("Flash"));
    fs::create_directories(Data("Flash"));
    WriteList("gamefavorites", {});
    WriteList("gamelocal", {});
    SeedLists();
    wm_ = std::make_unique<ScopedWindowManager>();
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    // The window's own library, on the test's folder and clock; the header's
    // commands reach it through the window, the side list's mouse as the
    // program passes it on.
    form->library = std::make_unique<TGameLibrary>(*form, Data().string(), [this] { return now; });
    library = form->library.get();
    OnSideListMouse = [](GdkEvent* e) {
      return MainForm && MainForm->library && MainForm->library->HandleSideListMouse(e);
    };
    InstallMessageFilter();
    timer_ = Glib::signal_timeout().connect([this] { return AnswerDialogs(); }, 40);
    form->show();
    ASSERT_TRUE(PumpUntil([&] {
      return form->HeaderConnected() && form->wb_left->ReadyStateComplete() &&
             Home()->Browser->ReadyStateComplete();
    }));
    // Another suite of this process may have set the engine up before: its
    // side page would not read these lists.
    std::string served =
        RunJs(Side(), "return fetch('gamelocal.xml', {cache: 'no-store'}).then(r => r.text());").value;
    if (served != ReadFile(Data("gamelocal.xml")))
      GTEST_SKIP() << "the web engine was set up by another test of this process; run each test alone";
  }

  void TearDown() override {
    timer_.disconnect();
    RemoveMessageFilter();
    OnSideListMouse = nullptr;
    library = nullptr;
    MainForm = nullptr;
    form.reset();
    wm_.reset();
  }

  // Lists written before the window exists (the side page reads them when
  // it loads).
  virtual void SeedLists() {}

  // A list file with the given entries, as the program writes them.
  static void WriteList(const std::string& listName, const Entries& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>";
    for (auto& [title, address] : entries)
      xml += "<item><txt>" + Escaped(title) + "</txt><url><![CDATA[" + address + "]]></url></item>";
    WriteFile(Data(listName + ".xml"), xml + "</games>\n");
  }
  static Entries ReadList(const std::string& listName) {
    TGameList list = TGameList::Load(Data(listName + ".xml").string());
    Entries out;
    for (std::size_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Title(i), list.Address(i));
    return out;
  }
  static std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
  }
  // The names in the movies folder, hidden ones included.
  static std::vector<std::string> FlashFiles() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(Data("Flash"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TWebPageEx* Home() { return form->pager_games->Page(0); }
  TWebPageEx* Active() { return form->pager_games->ActivePage(); }
  WebKitWebView* Side() { return form->wb_left->View(); }

  // A game page as a game site makes it: its name `n`, its movie's path `f`
  // (the host's address has no port, so the path carries it) and a movie
  // that has loaded completely; `headers` go with the page.
  std::string AddGame(const std::string& page, const std::string& title, const std::string& moviePath,
                      const std::string& extraScript = "", std::map<std::string, std::string> headers = {}) {
    Server().Add(page, "text/html; charset=utf-8",
                 "<html><head><title>page of " + title + "</title><script>" + extraScript + "var n = " +
                     Js(title) + "; var f = " + Js(":" + std::to_string(Server().port()) + moviePath) +
                     "; var movie = {PercentLoaded: function () { return 100; }};</script></head>"
                     "<body>game</body></html>",
                 std::move(headers));
    return Server().Url(page);
  }
  static std::string Js(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "'";
  }
  // Shows `url` in a new active tab and waits until its movie is found.
  TWebPageEx* OpenGame(const std::string& url) {
    TWebPageEx* page = form->pager_games->AddPage(url, true);
    EXPECT_TRUE(PumpUntil([&] { return page->HasMovie; })) << url;
    return page;
  }

  // Whether a dialog of the program shows (a box, the progress dialog).
  static bool DialogShows() {
    for (Gtk::Window* w : Gtk::Window::list_toplevels())
      if (dynamic_cast<Gtk::Dialog*>(w) && w->get_mapped()) return true;
    return false;
  }
  // Waits until the library has ended what it does and every dialog it
  // showed has been answered.
  bool Settled() {
    return PumpUntil([&] { return !library->Busy() && !DialogShows(); }, 120s);
  }
  // The header's download command, run to its end.
  void DownloadAndWait() {
    form->Download();
    EXPECT_TRUE(Settled()) << "the download did not end";
  }
  // 删除 of the side list's menu, run to its end.
  void DeleteAndWait() {
    library->menu_deleteClick();
    EXPECT_TRUE(Settled());
  }

  // The titles the side page shows for a list, joined by "|".
  std::string SideEntries(const std::string& listName) {
    return RunJs(Side(), "return Array.from(document.querySelectorAll('." + listName +
                             "')).map(e => e.textContent).join('|');")
        .value;
  }
  bool SideShows(const std::string& listName, const std::string& entries) {
    return PumpUntil([&] { return SideEntries(listName) == entries; }, 10s);
  }

  // Message boxes are answered with OK once they show; `onProgress` is
  // called at every tick while the download's progress dialog shows, with
  // that dialog and its texts (its button's last).
  std::vector<ShownBox> boxes;
  std::function<void(Gtk::Dialog&, const std::vector<std::string>&)> onProgress;

  std::unique_ptr<TMainForm> form;
  TGameLibrary* library = nullptr;  // the window's
  std::tm now = [] {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 59;
    return t;
  }();

 private:
  bool AnswerDialogs() {
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
      auto* dialog = dynamic_cast<Gtk::Dialog*>(w);
      if (!dialog || !dialog->get_mapped()) continue;
      if (auto* box = dynamic_cast<Gtk::MessageDialog*>(dialog)) {
        // Judged once GTK has settled where it goes: a loaded machine may map
        // the box before its last size and position are applied.
        std::array<int, 4> placed{};
        box->get_position(placed[0], placed[1]);
        box->get_size(placed[2], placed[3]);
        auto seen = placed_.find(box);
        if (seen == placed_.end() || seen->second != placed) {
          placed_[box] = placed;
          continue;
        }
        placed_.erase(seen);
        boxes.push_back(Describe(*box));
        box->response(Gtk::RESPONSE_OK);
        continue;
      }
      std::vector<Gtk::Label*> labels;
      FindWidgets(*dialog, labels);
      std::vector<std::string> texts;
      for (Gtk::Label* l : labels) texts.push_back(l->get_text());
      if (onProgress) onProgress(*dialog, texts);
    }
    return true;
  }

  std::map<Gtk::Window*, std::array<int, 4>> placed_;  // message boxes seen, where GTK put them

  ShownBox Describe(Gtk::MessageDialog& box) {
    ShownBox b;
    b.caption = box.get_title();
    b.text = box.property_text().get_value();
    std::vector<Gtk::Button*> buttons;
    FindWidgets(box, buttons);
    for (Gtk::Button* button : buttons)
      if (button->get_visible()) b.buttons.push_back(button->get_label());
    std::vector<Gtk::Image*> images;
    FindWidgets(box, images);
    for (Gtk::Image* image : images) b.icon = b.icon || image->get_visible();
    // Where GTK put it: the window manager may not have framed it yet when
    // it shows, so its frame is no measure at that moment.
    Gdk::Rectangle screen;
    box.get_display()->get_monitor(0)->get_geometry(screen);
    int x = 0, y = 0, w = 0, h = 0;
    box.get_position(x, y);
    box.get_size(w, h);
    int dx = x + w / 2 - (screen.get_x() + screen.get_width() / 2);
    int dy = y + h / 2 - (screen.get_y() + screen.get_height() / 2);
    b.centred = std::abs(dx) <= 12 && std::abs(dy) <= 12;
    // A list that is not there reads as nothing.
    auto read = [](const fs::path& list) { return fs::exists(list) ? ReadFile(list) : std::string(); };
    b.listsWhenShown = read(Data("gamefavorites.xml")) + read(Data("gamelocal.xml"));
    return b;
  }

  std::unique_ptr<ScopedWindowManager> wm_;
  sigc::connection timer_;
};
