// The test server's held answers, which downloads in progress are made of.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/HttpServer.h"

namespace {

// What arrives on `fd` within `ms` milliseconds, or until the server closes.
std::string ReadFor(int fd, int ms, bool& closed) {
  std::string got;
  pollfd p{fd, POLLIN, 0};
  char buf[4096];
  // The wait starts anew after each chunk, so ms bounds the silence between chunks and not the
  // whole read. A timeout leaves closed as it was; closed must be false on entry, or nothing is
  // read.
  while (!closed && poll(&p, 1, ms) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    // Zero is an orderly close and a negative result an error; both end the reading as closed.
    if (n <= 0)
      closed = true;
    else
      got.append(buf, n);
  }
  return got;
}

}  // namespace

TEST(HttpServer, HeldAnswerPausesUntilReleased) {
  HttpServer srv;
  srv.Add("/movie.swf", "application/x-shockwave-flash", "0123456789");
  // The limit counts body bytes: the headers arrive whole and already announce the full length of
  // 10, but only "0123" follows.
  srv.Hold("/movie.swf", 4);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(srv.port());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string request = "GET /movie.swf HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));

  bool closed = false;
  std::string first = ReadFor(fd, 500, closed);
  EXPECT_FALSE(closed);
  EXPECT_NE(first.find("Content-Length: 10\r\n"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.find("\r\n\r\n") + 4), "0123");

  srv.Release("/movie.swf");
  // Returns as soon as the server closes, so the 5000 is an upper limit and not the usual wait.
  std::string rest = ReadFor(fd, 5000, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(rest, "456789");
  close(fd);
}

namespace {

// A connection to the server with a request for `path` sent on it.
int Ask(const HttpServer& srv, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(srv.port());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: a\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

// Tests cond before each sleep and once more after the last: with ms at 10 it is tested at 0 and
// at 10.
template <class F>
bool WaitFor(F&& cond, int ms) {
  for (int waited = 0; !cond(); waited += 10) {
    if (waited >= ms) return false;
    usleep(10000);
  }
  return true;
}

}  // namespace

TEST(HttpServer, AGateHoldsItsAnswersUntilEnoughAreOpenOrItsDeadlinePasses) {
  HttpServer srv;
  for (const char* path : {"/g/1", "/g/2", "/g/3", "/d/1"}) srv.Add(path, "text/plain", "body");
  // The deadline lies far beyond the waits below, so the gate has to open by count.
  srv.HoldUntilInFlight("/g/", 3, std::chrono::seconds(60));
  int one = Ask(srv, "/g/1"), two = Ask(srv, "/g/2");
  // Both requests must have arrived first, or the silence measured next would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return srv.Requests().size() == 2; }, 10000));
  bool closed = false;
  // Two of three: nothing comes.
  EXPECT_EQ(ReadFor(one, 300, closed), "");
  EXPECT_FALSE(closed);
  int three = Ask(srv, "/g/3");
  for (int fd : {one, two, three}) {
    // Must be reset for each connection, as the previous read left it true.
    closed = false;
    std::string got = ReadFor(fd, 10000, closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), "body");
    close(fd);
  }
  EXPECT_TRUE(srv.GateOpenedByCount("/g/"));
  // The key is a prefix: all three requests count under "/g/", a single one under "/g/3".
  EXPECT_EQ(srv.MostInFlight("/g/"), 3u);
  EXPECT_EQ(srv.MostInFlight("/g/3"), 1u);

  // One alone is answered once the deadline has passed.
  srv.HoldUntilInFlight("/d/", 3, std::chrono::milliseconds(200));
  // One request cannot reach the count of 3, so the answer comes after 200 ms and the gate is not
  // reported as opened by count.
  int alone = Ask(srv, "/d/1");
  closed = false;
  std::string got = ReadFor(alone, 10000, closed);
  close(alone);
  EXPECT_TRUE(closed);
  EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), "body");
  EXPECT_FALSE(srv.GateOpenedByCount("/d/"));
}

TEST(HttpServer, AClientThatLeavesBeforeTheWholeAnswerIsCountedAsAbandoned) {
  HttpServer srv;
  srv.Add("/held.bin", "application/octet-stream", std::string(10000, 'h'));
  srv.Hold("/held.bin", 100);
  srv.Add("/whole.bin", "application/octet-stream", "w");
  srv.Stall("/stalled.bin");
  int held = Ask(srv, "/held.bin"), stalled = Ask(srv, "/stalled.bin");
  // The body is held at 100 bytes, so a count above 100 includes the headers and shows that the
  // answer has started.
  ASSERT_TRUE(WaitFor([&] { return srv.BytesSent("/held.bin") > 100 && srv.Requests("/stalled.bin").size() == 1; },
                      10000));
  close(held);
  close(stalled);
  int whole = Ask(srv, "/whole.bin");
  bool closed = false;
  ReadFor(whole, 10000, closed);
  close(whole);
  // Polled, since the server notices a closed connection some time after close returns here.
  EXPECT_TRUE(WaitFor([&] { return srv.Abandoned("/held.bin") == 1 && srv.Abandoned("/stalled.bin") == 1; }, 10000));
  EXPECT_EQ(srv.Abandoned("/whole.bin"), 0u);
}
