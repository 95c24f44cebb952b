// The loopback server that integration tests serve their pages from.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/HttpServer.h"

namespace {

// EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value. A
// failed connect is reported and the descriptor still returned; the caller closes it.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

// Sends `request` and reads the answer up to the server's close.
std::string Exchange(int port, const std::string& request) {
  int fd = Connect(port);
  EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  std::string answer;
  char buf[4096];
  // No timeout bounds this loop: it depends on the server closing after one answer. An error (-1)
  // ends it like a close (0), with what came so far.
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, n);
  close(fd);
  return answer;
}

}  // namespace

TEST(HttpServer, ServesAddedPathsAndRecordsWhatItGot) {
  HttpServer srv;
  ASSERT_GT(srv.port(), 0);
  EXPECT_EQ(srv.Url("/g.html"), "http://127.0.0.1:" + std::to_string(srv.port()) + "/g.html");
  srv.Add("/g.html", "text/html; charset=utf-8", "<p>hi</p>", {{"X-Extra", "1"}});

  // A client that connects and says nothing must not hold up the others.
  int idle = Connect(srv.port());
  // The path was added without a query, and `?x=1` must still find it.
  std::string ok = Exchange(srv.port(), "GET /g.html?x=1 HTTP/1.1\r\nHost: a\r\nCookie: k=v\r\n\r\n");
  // `rfind` from position 0 can match only there, which makes it a prefix test.
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok;
  EXPECT_NE(ok.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(ok.find("Content-Length: 9\r\n"), std::string::npos);
  EXPECT_NE(ok.find("X-Extra: 1\r\n"), std::string::npos);
  EXPECT_EQ(ok.substr(ok.size() - 9), "<p>hi</p>");

  std::string missing = Exchange(srv.port(), "POST /none HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(missing.rfind("HTTP/1.1 404 ", 0), 0u) << missing;
  // Held open until here, so both exchanges ran beside the silent connection.
  close(idle);

  auto all = srv.Requests();
  // The silent connection leaves no record, while the request answered with 404 does.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].method, "GET");
  EXPECT_EQ(all[0].target, "/g.html?x=1");
  EXPECT_EQ(all[0].path, "/g.html");
  // Header names match in any case, and a header that wasn't sent reads as an empty string.
  EXPECT_EQ(all[0].Header("COOKIE"), "k=v");
  EXPECT_EQ(all[0].Header("Referer"), "");
  EXPECT_EQ(all[1].method, "POST");
  EXPECT_EQ(all[1].body, "abc");
  EXPECT_EQ(srv.Requests("/g.html").size(), 1u);
}

TEST(HttpServer, GuardedPathsAreForbiddenUnlessTheRequestIsAllowed) {
  HttpServer srv;
  srv.Add("/m.swf", "application/x-shockwave-flash", "FWS");
  srv.Guard("/m.swf", [](const HttpServer::Request& r) { return r.Header("Referer") == "http://a/g.html"; });
  std::string refused = Exchange(srv.port(), "GET /m.swf HTTP/1.1\r\nReferer: http://b/g.html\r\n\r\n");
  EXPECT_EQ(refused.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << refused;
  // With no Referer the guard compares an empty string, which is not the allowed address, so
  // absence is refused like a wrong value.
  std::string bare = Exchange(srv.port(), "GET /m.swf HTTP/1.1\r\n\r\n");
  EXPECT_EQ(bare.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << bare;
  std::string ok = Exchange(srv.port(), "GET /m.swf?v=1 HTTP/1.1\r\nReferer: http://a/g.html\r\n\r\n");
  EXPECT_EQ(ok.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ok;
  EXPECT_EQ(ok.substr(ok.size() - 3), "FWS");
  // Refused requests are recorded too: two with 403 and one with 200.
  EXPECT_EQ(srv.Requests("/m.swf").size(), 3u);
}
