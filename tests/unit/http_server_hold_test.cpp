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
  // The wait starts anew for each piece, so `ms` bounds the silence between pieces and not the
  // whole read. A caller that passes `closed` as true gets an empty string at once.
  while (!closed && poll(&p, 1, ms) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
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
  // The hold shows only as silence: nothing more comes after the fourth body byte, so this call
  // spends its 500 ms before it returns.
  std::string first = ReadFor(fd, 500, closed);
  EXPECT_FALSE(closed);
  // The head already announces all 10 bytes, although only 4 have been sent.
  EXPECT_NE(first.find("Content-Length: 10\r\n"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.find("\r\n\r\n") + 4), "0123");

  srv.Release("/movie.swf");
  // The 5000 ms are an upper limit; the server's close ends the read sooner.
  std::string rest = ReadFor(fd, 5000, closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(rest, "456789");
  close(fd);
}
