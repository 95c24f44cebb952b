// Each portable program folder keeps its own website data (localStorage,
// where Ruffle keeps a game's saves) in its Data/WebData/, whatever the
// environment's XDG folders say.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

TEST(WebsiteData, TwoProgramFoldersKeepTheirOwnLocalStorage) {
  HttpServer server;
  // The home page tells what it found in its localStorage and leaves the
  // name of its program folder there.
  server.Add("/home.html", "text/html",
             "<html><head><title>Portal</title></head><body><script>"
             "var was = localStorage.getItem('mark') || 'none', me = location.search.slice(1);"
             "localStorage.setItem('mark', me);"
             "fetch('/seen?' + me + '-' + was);</script></body></html>");
  server.Add("/seen", "text/plain", "ok");
  TempDir xdg;
  ProcessOptions options;
  options.env = {{"XDG_DATA_HOME", (xdg / "data").string()}, {"XDG_CACHE_HOME", (xdg / "cache").string()}};
  ProgramFolder a, b;
  auto run = [&](ProgramFolder& program, const std::string& name, const std::string& expected) {
    program.WriteConfig(server.Url("/home.html?" + name), "OrvixE2E");
    const std::size_t before = server.Requests("/seen").size();
    program.Start(options);
    ASSERT_TRUE(WaitUntil([&] { return server.Requests("/seen").size() > before; }, std::chrono::seconds(60)))
        << program.Stderr();
    EXPECT_EQ(server.Requests("/seen").back().target, "/seen?" + expected);
    // The engine writes localStorage out shortly after a change.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    program.Stop();
  };
  run(a, "A", "A-none");
  run(b, "B", "B-none");
  run(a, "A", "A-A");
  run(b, "B", "B-B");
  for (ProgramFolder* p : {&a, &b}) {
    EXPECT_TRUE(std::filesystem::is_directory(p->data("WebData")));
    EXPECT_FALSE(std::filesystem::exists(p->dir() / ".local"));
  }
  EXPECT_FALSE(std::filesystem::exists(xdg / "data/orvix"));
  EXPECT_FALSE(std::filesystem::exists(xdg / "cache/orvix"));
}
