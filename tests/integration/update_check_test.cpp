// The update check against a loopback server of the test's own, and the
// hint balloon on a real main window.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/F_MainForm.h"
#include "config/U_Config.h"
#include "platform/HttpGet.h"
#include "platform/UiThread.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempDir.h"
#include "update/F_UpdateHint.h"
#include "update/T_UpdateInfoThread.h"
#include "update/U_UpdateCheck.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Counts warnings and criticals that reach GLib's default log handler.
class LogCounter {
 public:
  LogCounter() { old_ = g_log_set_default_handler(&LogCounter::Handle, this); }
  ~LogCounter() { g_log_set_default_handler(old_, nullptr); }
  int count() const { return count_; }

 private:
  static void Handle(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
    if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
      ++static_cast<LogCounter*>(self)->count_;
      fprintf(stderr, "logged: %s: %s\n", domain ? domain : "", message);
    }
  }
  GLogFunc old_;
  std::atomic<int> count_{0};
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

std::string Decoded(const std::string& s) {
  char* d = g_uri_unescape_string(s.c_str(), nullptr);
  std::string r = d ? d : "<invalid>";
  g_free(d);
  return r;
}

// `text` as a gzip stream.
std::string Gzip(const std::string& text) {
  GZlibCompressor* zip = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
  std::string out(text.size() + 128, '\0');
  gsize read = 0, written = 0;
  g_converter_convert(G_CONVERTER(zip), text.data(), text.size(), out.data(), out.size(),
                      G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(zip);
  out.resize(written);
  return out;
}

// A pointer move with the real pointer, to screen coordinates.
void MovePointer(int x, int y) {
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}).status, 0);
}

class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A program folder of the test's own with the built program in it, so
    // the version is the program's own.
    dir = new TempDir;
    fs::create_directories(*dir / "Data");
    WriteFile(*dir / "Data" / "Config.dat",
              "[System]\nSoftName=更新测试\nUpdatePath=\nHomePage=\nReportURL=about:blank\nCheckURL=\n");
    fs::copy_file(ORVIX_PROGRAM, *dir / "orvix");
    config = new TConfig((*dir / "orvix").string());
  }
  static void TearDownTestSuite() {
    delete config;
    delete dir;
  }

  void SetUp() override {
    // The test's thread owns the main context between its iterations too,
    // as gtk_main does, so work for the UI thread always waits for it.
    g_main_context_acquire(nullptr);
    InitUiThread();
    savedConfig = Config;
    Config = config;
    // Each test sets what it needs; the fingerprint is the machine's own.
    fingerprint = config->MachineID;
    config->CheckURL = server.Url("/check");
    formMade = Clock::now();  // its own tmr_update starts while it is made
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    ASSERT_TRUE(
        PumpUntil([&] { return form->get_realized() && form->pnl_bottom.get_allocated_width() > 1; }));
  }

  void TearDown() override {
    CloseHints();
    config->MachineID = fingerprint;
    MainForm = nullptr;
    form.reset();
    Config = savedConfig;
    g_main_context_release(nullptr);
  }

  // The hint windows shown on the main window.
  std::vector<TUpdateHintForm*> Hints() {
    std::vector<TUpdateHintForm*> r;
    for (Gtk::Widget* w : form->pnl_overlay.get_children())
      if (auto* h = dynamic_cast<TUpdateHintForm*>(w); h && h->get_visible()) r.push_back(h);
    return r;
  }

  void CloseHints() {
    for (auto* h : Hints()) h->Close();
    PumpUntil([&] { return Hints().empty() && UpdateHintForm == nullptr; }, 5s);
  }

  // Runs one check to its end while the UI goes on; the hints it showed.
  std::size_t RunCheck() {
    std::size_t before = Hints().size();
    TUpdateInfoThread::Start();
    EXPECT_TRUE(PumpUntil([] { return TUpdateInfoThread::Outstanding() == 0; }, 60s));
    return Hints().size() - before;
  }

  // Screen position of a point of `w`.
  std::pair<int, int> OnScreen(Gtk::Widget& w, int x, int y) {
    int fx = 0, fy = 0, ox = 0, oy = 0;
    w.translate_coordinates(*form, x, y, fx, fy);
    form->get_window()->get_origin(ox, oy);
    return {ox + fx, oy + fy};
  }

  // Laid out and on the screen: the overlay shows a child's window at its
  // first allocation.
  static bool Placed(TUpdateHintForm& hint) {
    auto window = hint.get_parent_window();
    return hint.get_mapped() && window && window->is_visible() &&
           hint.get_allocated_width() == TUpdateHintForm::Width;
  }

  std::pair<int, int> InOverlay(Gtk::Widget& w) {
    int x = -1, y = -1;
    w.translate_coordinates(form->pnl_overlay, 0, 0, x, y);
    return {x, y};
  }

  static TempDir* dir;
  static TConfig* config;
  TConfig* savedConfig = nullptr;
  std::string fingerprint;
  HttpServer server;
  std::unique_ptr<TMainForm> form;
  Clock::time_point formMade;
};

TempDir* UpdateCheck::dir = nullptr;
TConfig* UpdateCheck::config = nullptr;

}  // namespace

TEST_F(UpdateCheck, RequestCarriesVersionThenFingerprintEncoded) {
  ASSERT_EQ(config->Version, ORVIX_VERSION);
  // BIOS text may hold anything; this one holds the query's own separators.
  config->MachineID = fingerprint + " Award BIOS&v=1#2%+/";
  server.Add("/check", "text/plain", "CurrentVersion=" + config->Version + ";");
  EXPECT_EQ(RunCheck(), 0u);

  auto requests = server.Requests("/check");
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_TRUE(r.body.empty());
  std::string query = r.target.substr(r.target.find('?') + 1);
  EXPECT_EQ(query.find_first_of(" #"), std::string::npos) << query;
  auto amp = query.find('&');
  ASSERT_NE(amp, std::string::npos);
  EXPECT_EQ(query.find('&', amp + 1), std::string::npos) << "one & only: " << query;
  EXPECT_EQ(query.substr(0, 4), "var=");
  EXPECT_EQ(Decoded(query.substr(4, amp - 4)), config->Version);
  EXPECT_EQ(query.substr(amp + 1, 4), "MAC=");
  EXPECT_EQ(Decoded(query.substr(amp + 5)), config->MachineID);
}

TEST_F(UpdateCheck, AnswersDecideTheHint) {
  const std::string own = config->Version;
  // ASCII text in UTF-16, little- or big-endian.
  auto utf16 = [](const std::string& ascii, bool le) {
    std::string r;
    for (char c : ascii) r += le ? std::string{c, '\0'} : std::string{'\0', c};
    return r;
  };
  struct Case {
    std::string status, body;
    std::size_t hints;
    std::string type = "text/plain";
  } cases[] = {
      {"200 OK", "CurrentVersion=" + own + ";", 0},
      {"200 OK", "CurrentVersion=" + own + ".1;", 1},
      {"200 OK", "<p>\nCurrentVersion=0.0.0.1;\nDownload=x;</p>", 1},  // lower: still another
      {"200 OK", "CurrentVersion=;", 1},
      {"200 OK", "CurrentVersion=9.9.9.9", 0},
      {"200 OK", "currentversion=9.9.9.9;", 0},
      {"200 OK", "", 0},
      {"404 Not Found", "CurrentVersion=9.9.9.9;", 0},
      {"500 Internal Server Error", "CurrentVersion=9.9.9.9;", 0},
      {"204 No Content", "", 0},
      // Read in the answer's own encoding.
      {"200 OK", utf16("CurrentVersion=9.9.9.9;", true), 1, "text/plain; charset=UTF-16LE"},
      {"200 OK", "\xFE\xFF" + utf16("CurrentVersion=9.9.9.9;", false), 1},
      {"200 OK", "\xFF\xFE" + utf16("CurrentVersion=" + own + ";", true), 0, "text/plain; charset=\"utf-16\""},
  };
  for (const auto& c : cases) {
    server.AddStatus("/check", c.status, c.type, c.body);
    EXPECT_EQ(RunCheck(), c.hints) << c.status << " " << c.body;
    CloseHints();
  }
  EXPECT_EQ(server.Requests("/check").size(), std::size(cases));
}

TEST_F(UpdateCheck, EmptyCheckURLMakesNoRequest) {
  config->CheckURL = "";
  server.Add("/check", "text/plain", "CurrentVersion=9.9.9.9;");
  EXPECT_EQ(RunCheck(), 0u);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdateCheck, BadAddressesFailSilently) {
  LogCounter logged;
  const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/check";
  for (std::string address : {std::string("about:blank"), closed, std::string("http:///check"),
                              std::string("ftp://127.0.0.1/check"), std::string("http://[::1/check"),
                              std::string("not an address")}) {
    config->CheckURL = address;
    auto start = Clock::now();
    EXPECT_EQ(RunCheck(), 0u) << address;
    EXPECT_LT(Clock::now() - start, 20s) << address;
  }
  EXPECT_EQ(logged.count(), 0);
}

TEST_F(UpdateCheck, TimeOutAndCancellationEndTheRequest) {
  server.Stall("/slow");
  auto start = Clock::now();
  HttpGetResult r = HttpGet(server.Url("/slow"), nullptr, {std::chrono::seconds(30), 1500ms});
  EXPECT_FALSE(r.complete);
  EXPECT_GE(Clock::now() - start, 1400ms);
  EXPECT_LT(Clock::now() - start, 15s);

  // Cancelled from another thread while the server keeps it waiting.
  GCancellable* cancel = g_cancellable_new();
  std::thread canceller([&] {
    WaitUntil([&] { return server.Requests("/slow").size() == 2; }, 20s);
    g_cancellable_cancel(cancel);
  });
  start = Clock::now();
  r = HttpGet(server.Url("/slow"), cancel, {});
  canceller.join();
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(server.Requests("/slow").size(), 2u);
  EXPECT_LT(Clock::now() - start, 20s);
  g_object_unref(cancel);

  // A complete exchange for comparison, with its status and body.
  server.AddStatus("/gone", "404 Not Found", "text/plain", "CurrentVersion=1;");
  r = HttpGet(server.Url("/gone"), nullptr);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.status, 404u);
  EXPECT_EQ(r.body, "CurrentVersion=1;");
}

TEST_F(UpdateCheck, OverLongAnswersFailAndNothingIsUnpacked) {
  const std::string announce = "CurrentVersion=9.9.9.9;";
  const std::string zipped = Gzip(announce);
  const std::size_t cap = kHttpGetMaxBody;
  struct Case {
    std::string name, body;
    std::map<std::string, std::string> headers;
    bool endless, complete;
    std::size_t hints;
  } cases[] = {
      {"at the limit", std::string(cap - announce.size(), ' ') + announce, {}, false, true, 1},
      {"one byte over", std::string(cap + 1 - announce.size(), ' ') + announce, {}, false, false, 0},
      // Read as it came: a compressed answer holds no version.
      {"gzip", zipped, {{"Content-Encoding", "gzip"}}, false, true, 0},
      {"endless", announce + std::string(65536, ' '), {}, true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.endless)
      server.Endless("/check", "text/plain", c.body);
    else
      server.Add("/check", "text/plain", c.body, c.headers);
    const std::size_t sentBefore = server.BytesSent("/check");
    HttpGetResult r = HttpGet(config->CheckURL, nullptr);
    EXPECT_EQ(r.complete, c.complete);
    if (c.complete) {
      EXPECT_EQ(r.body, c.body);
    }
    EXPECT_EQ(RunCheck(), c.hints);
    CloseHints();
    if (c.endless) {
      // The client stopped reading soon after the limit: what the server got
      // out is the limit and what the sockets buffer, far from endless.
      const std::size_t sent = server.BytesSent("/check") - sentBefore;
      EXPECT_GT(sent, 2 * cap);
      EXPECT_LT(sent, 2 * (cap + 32u * 1024 * 1024));
    }
  }
  // No content coding is asked for.
  for (const auto& r : server.Requests("/check")) EXPECT_EQ(r.Header("Accept-Encoding"), "") << r.target;
}

TEST_F(UpdateCheck, ExitAbandonsAnOutstandingRequest) {
  server.Stall("/check");
  TUpdateInfoThread::Start();
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/check").empty(); }));
  ASSERT_EQ(TUpdateInfoThread::Outstanding(), 1u);
  // What the entry does once the main loop has ended.
  ShutdownUiThread();
  auto start = Clock::now();
  EXPECT_TRUE(TUpdateInfoThread::AbandonAll());
  EXPECT_LT(Clock::now() - start, 3s);
  EXPECT_EQ(TUpdateInfoThread::Outstanding(), 0u);

  // A check still waiting for the UI when the loop ends gives up without a
  // request.
  InitUiThread();
  server.Add("/check", "text/plain", "CurrentVersion=9.9.9.9;");
  TUpdateInfoThread::Start();  // nothing pumps the loop now
  std::this_thread::sleep_for(200ms);
  ShutdownUiThread();
  EXPECT_TRUE(TUpdateInfoThread::AbandonAll());
  EXPECT_EQ(TUpdateInfoThread::Outstanding(), 0u);
  EXPECT_EQ(server.Requests("/check").size(), 1u);
  InitUiThread();
  EXPECT_TRUE(Hints().empty());
}

TEST_F(UpdateCheck, HintAppearsAboveTheUpdateIconEightSecondsAfterStart) {
  server.Add("/check", "text/plain", "CurrentVersion=9.9.9.9;");
  ASSERT_TRUE(PumpUntil([&] { return form->get_allocated_width() == 960; }));
  PumpFor(1s);
  const std::string before = Screenshot("update-hint-before");

  // The main window's own timer, started when the window was made.
  auto start = formMade;
  ASSERT_TRUE(PumpUntil([&] { return !server.Requests("/check").empty(); }, 40s));
  // Never before its time; the upper bound only says it came at all.
  EXPECT_GE(Clock::now() - start, 7900ms);
  ASSERT_TRUE(PumpUntil([&] { return Hints().size() == 1 && Placed(*Hints()[0]); }));
  TUpdateHintForm* hint = Hints()[0];
  EXPECT_EQ(UpdateHintForm, hint);
  PumpFor(500ms);

  auto [hx, hy] = InOverlay(*hint);
  auto [ix, iy] = InOverlay(form->img_update);
  auto [bx, by] = InOverlay(form->pnl_bottom);
  EXPECT_EQ(hx, ix);
  EXPECT_EQ(hy + TUpdateHintForm::Height, by);
  EXPECT_EQ(hint->get_allocated_width(), TUpdateHintForm::Width);
  EXPECT_EQ(hint->get_allocated_height(), TUpdateHintForm::Height);

  const std::string shot = Screenshot("update-hint");
  auto pixel = [](const std::string& png, std::pair<int, int> at) { return PixelAt(png, at.first, at.second); };
  // Inside the balloon its light yellow; outside it, beside the tail, what
  // was there before.
  EXPECT_EQ(pixel(shot, OnScreen(*hint, 170, 30)), "#FFFFE1");
  EXPECT_EQ(pixel(shot, OnScreen(*hint, 3, 68)), pixel(before, OnScreen(*hint, 3, 68)));
  EXPECT_EQ(pixel(shot, OnScreen(*hint, 178, 68)), pixel(before, OnScreen(*hint, 178, 68)));
  EXPECT_NE(pixel(shot, OnScreen(*hint, 178, 68)), "#FFFFE1");
  // The tail's tip, on the bottom row 16 px from the left, is the outline.
  auto dark = [](const std::string& hex) {
    return hex.size() == 7 && std::stoi(hex.substr(1, 2), nullptr, 16) < 0x40 &&
           std::stoi(hex.substr(3, 2), nullptr, 16) < 0x40 && std::stoi(hex.substr(5, 2), nullptr, 16) < 0x40;
  };
  EXPECT_TRUE(dark(pixel(shot, OnScreen(*hint, 16, 71)))) << pixel(shot, OnScreen(*hint, 16, 71));
  EXPECT_FALSE(dark(pixel(shot, OnScreen(*hint, 12, 71))));

  // It keeps its place when the window changes size.
  form->resize(900, 620);
  ASSERT_TRUE(PumpUntil([&] { return form->get_allocated_height() == 620; }));
  PumpFor(300ms);
  EXPECT_NE(InOverlay(form->pnl_bottom).second, by);
  EXPECT_EQ(InOverlay(*hint), std::make_pair(hx, hy));
}

TEST_F(UpdateCheck, HintClosesAfterTenSecondsWithThePointerOnIt) {
  auto start = Clock::now();
  ShowNewUpdateHint(*form);
  ASSERT_EQ(Hints().size(), 1u);
  TUpdateHintForm* hint = Hints()[0];
  ASSERT_TRUE(PumpUntil([&] { return Placed(*hint); }));
  auto [x, y] = OnScreen(*hint, 90, 30);
  MovePointer(x, y);
  PumpUntil([&] { return Clock::now() - start >= 7s; });
  EXPECT_EQ(Hints().size(), 1u) << "closed before its time";
  ASSERT_TRUE(PumpUntil([&] { return UpdateHintForm == nullptr && Hints().empty(); }, 15s));
  EXPECT_GE(Clock::now() - start, 9900ms);
}

TEST_F(UpdateCheck, HintClosesWhenThePointerEntersAndLeaves) {
  // Well away from where the balloon comes.
  auto [ax, ay] = OnScreen(*form, 700, 200);
  MovePointer(ax, ay);
  ShowNewUpdateHint(*form);
  TUpdateHintForm* hint = Hints().at(0);
  ASSERT_TRUE(PumpUntil([&] { return Placed(*hint); }));
  PumpFor(1s);
  EXPECT_EQ(Hints().size(), 1u) << "a pointer that never touched it";
  auto [x, y] = OnScreen(*hint, 90, 30);
  MovePointer(x, y);
  PumpFor(500ms);
  EXPECT_EQ(Hints().size(), 1u) << "entering alone closed it";
  MovePointer(ax, ay);
  auto left = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return UpdateHintForm == nullptr && Hints().empty(); }, 5s));
  EXPECT_LT(Clock::now() - left, 2s);
}

TEST_F(UpdateCheck, ClickOnTheHintOnlyClosesIt) {
  server.Add("/check", "text/plain", "CurrentVersion=9.9.9.9;");
  ShowNewUpdateHint(*form);
  TUpdateHintForm* hint = Hints().at(0);
  ASSERT_TRUE(PumpUntil([&] { return Placed(*hint); }));
  auto [x, y] = OnScreen(*hint, 90, 30);
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "sleep", "0.2",
                   "click", "1"})
                .status,
            0);
  ASSERT_TRUE(PumpUntil([&] { return UpdateHintForm == nullptr && Hints().empty(); }, 3s));
  PumpFor(500ms);
  // No check either: the click is the balloon's alone.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(TUpdateInfoThread::Outstanding(), 0u);
}

TEST_F(UpdateCheck, HiddenHintWindowGoesAwayByItself) {
  auto start = Clock::now();
  auto* hidden = new TUpdateHintForm;
  UpdateHintForm = hidden;
  EXPECT_FALSE(hidden->get_visible());
  EXPECT_EQ(hidden->get_parent(), nullptr);
  ASSERT_TRUE(PumpUntil([] { return UpdateHintForm == nullptr; }, 15s));
  EXPECT_GE(Clock::now() - start, 9900ms);
}
