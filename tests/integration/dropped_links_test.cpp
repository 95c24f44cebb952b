// Links dragged out of a game page with the real pointer (xdotool) and
// dropped on the main window's other views: the header, the side list and
// another tab. None takes the drop, so nothing navigates and no dropped
// script runs anywhere; a page's own drag and drop still works.
#include "tests/integration/ShellFixture.h"

namespace {

using Point = std::pair<int, int>;

class DroppedLinks : public ShellTest {
 protected:
  void SetUp() override {
    server.Add("/target.html", "text/html", "<html><head><title>target</title></head><body>t</body></html>");
    server.Add("/ran", "text/plain", "ran");
    // Two large links, one to a web page and one that reports where it runs.
    server.Add("/links.html", "text/html",
               "<html><head><title>links</title></head><body style='margin:0'>"
               "<a id='web' href='" + server.Url("/target.html") +
                   "' style='display:block;height:80px;font-size:40px'>web link</a>"
                   "<a id='script' href=\"javascript:void fetch('" + server.Url("/ran") +
                   "?' + encodeURIComponent(location.href))\" style='display:block;height:80px;"
                   "font-size:40px'>script link</a></body></html>");
    Start();
    links_ = form->pager_games->AddPage(server.Url("/links.html"), true);
    ASSERT_TRUE(PumpUntil([&] { return links_->Browser->ReadyStateComplete(); }));
    PumpFor(300ms);
  }

  // The middle of a link of the links page on the screen.
  Point Link(const char* id) {
    std::string at = RunJs(links_->Browser->View(), std::string("const r = document.getElementById('") + id +
                                                        "').getBoundingClientRect();"
                                                        " return Math.round(r.left + 60) + ',' +"
                                                        " Math.round(r.top + r.height / 2);")
                         .value;
    auto [ox, oy] = ScreenPoint(links_->Browser->Widget(), 0, 0);
    auto comma = at.find(',');
    if (comma == std::string::npos) return {ox, oy};
    return {ox + std::stoi(at.substr(0, comma)), oy + std::stoi(at.substr(comma + 1))};
  }

  // Presses on `from`, moves in small steps through `stops` (resting at
  // each, so a tab strip under the pointer can switch pages) and releases
  // over the last one.
  static void Drag(Point from, const std::vector<Point>& stops) {
    auto move = [](Point p) {
      ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(p.first), std::to_string(p.second)}).status,
                0);
      PumpFor(60ms);
    };
    move(from);
    ASSERT_EQ(::Run({"xdotool", "mousedown", "1"}).status, 0);
    PumpFor(200ms);
    Point at = from;
    for (Point to : stops) {
      for (int i = 1; i <= 8; ++i)
        move({at.first + (to.first - at.first) * i / 8, at.second + (to.second - at.second) * i / 8});
      at = to;
      PumpFor(1200ms);
    }
    ASSERT_EQ(::Run({"xdotool", "mouseup", "1"}).status, 0);
    PumpFor(1500ms);
  }

  TWebPageEx* links_ = nullptr;
};

}  // namespace

TEST_F(DroppedLinks, NoOtherViewTakesADroppedLink) {
  TWebPageEx* home = form->pager_games->Page(0);
  const std::string homeUrl = home->Browser->LocationURL();
  GtkWidget* homeLabel = form->pager_games->get_tab_label(*home)->gobj();
  struct Case {
    const char* what;
    const char* link;
    std::vector<Point> stops;
  } cases[] = {
      {"web link on the side list", "web", {ScreenPoint(form->wb_left->Widget())}},
      {"script link on the side list", "script", {ScreenPoint(form->wb_left->Widget())}},
      {"web link on the header", "web", {ScreenPoint(form->wb_top->Widget())}},
      {"script link on the header", "script", {ScreenPoint(form->wb_top->Widget())}},
      // Held over the other tab's label, the strip shows that tab.
      {"web link on another tab", "web", {ScreenPoint(homeLabel), ScreenPoint(links_->Browser->Widget())}},
      {"script link on another tab", "script", {ScreenPoint(homeLabel), ScreenPoint(links_->Browser->Widget())}},
  };
  for (const auto& c : cases) {
    form->pager_games->set_current_page(form->pager_games->page_num(*links_));
    PumpFor(300ms);
    Drag(Link(c.link), c.stops);
    EXPECT_EQ(form->wb_left->LocationURL(), "orvix://data/left.html") << c.what;
    EXPECT_EQ(form->wb_top->LocationURL(), "orvix://data/top.html") << c.what;
    EXPECT_EQ(home->Browser->LocationURL(), homeUrl) << c.what;
    EXPECT_EQ(links_->Browser->LocationURL(), server.Url("/links.html")) << c.what;
    EXPECT_TRUE(server.Requests("/target.html").empty()) << c.what;
    auto ran = server.Requests("/ran");
    EXPECT_TRUE(ran.empty()) << c.what << ": ran as " << (ran.empty() ? "" : ran[0].target);
  }
}

TEST_F(DroppedLinks, APageKeepsItsOwnDragAndDrop) {
  server.Add("/dnd.html", "text/html",
             "<html><body style='margin:0'><div id='from' draggable='true' style='height:100px;background:#f00'"
             " ondragstart=\"event.dataTransfer.setData('text/plain', 'piece')\">piece</div>"
             "<div style='height:200px;margin-top:50px;background:#00f' ondragover='event.preventDefault()'"
             " ondrop=\"event.preventDefault(); document.title = 'got ' + event.dataTransfer.getData('text/plain')\">"
             "board</div></body></html>");
  links_->Browser->Navigate(server.Url("/dnd.html"));
  ASSERT_TRUE(PumpUntil([&] { return links_->Browser->ReadyStateComplete(); }));
  PumpFor(300ms);
  Drag(ScreenPoint(links_->Browser->Widget(), 100, 50), {ScreenPoint(links_->Browser->Widget(), 100, 250)});
  EXPECT_EQ(links_->Browser->Title(), "got piece");
}
