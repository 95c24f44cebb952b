#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: a port the system picks,
// fixed answers by path, a thread of its own, every request recorded.
//
//   HttpServer srv;
//   srv.Add("/game.html", "text/html", "<p>hi</p>");
//   view.load(srv.Url("/game.html"));
//   srv.Requests("/game.html")  // what the client sent
//
// Paths are matched without their query; unknown paths get 404. Every answer
// closes its connection.
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class HttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;                          // as sent: path and query
    std::string path;                            // without the query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // The value of a header (any case), or "".
    std::string Header(const std::string& name) const;
  };

  HttpServer();   // listening when it returns
  ~HttpServer();  // stops the thread and closes every socket
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves `body` at `path` (replacing an earlier answer) with status 200,
  // Content-Type and Content-Length, plus any `headers` given.
  void Add(const std::string& path, const std::string& contentType, std::string body,
           std::map<std::string, std::string> headers = {});

  // The same with another status line, e.g. "404 Not Found".
  void AddStatus(const std::string& path, const std::string& status, const std::string& contentType,
                 std::string body, std::map<std::string, std::string> headers = {});

  // Answers requests for `path` with exactly `bytes` (status line, head and
  // body as given, e.g. a body shorter than its Content-Length), then closes.
  void AddRaw(const std::string& path, std::string bytes);

  // Answers requests for `path` that `allowed` refuses with "403 Forbidden",
  // as a site that keeps its files to its own pages does. `allowed` runs on
  // the server's thread and must not call the server.
  void Guard(const std::string& path, std::function<bool(const Request&)> allowed);

  // Records requests for `path` and never answers them: the connection stays
  // open until the client gives up or the server ends.
  void Stall(const std::string& path);

  // Answers requests for `path` with the head and the first `bytes` bytes of
  // the body, and holds the rest back until Release(path).
  void Hold(const std::string& path, std::size_t bytes);
  void Release(const std::string& path);

  // Holds back every answer to a path that starts with `prefix` (sending
  // nothing) until `count` such requests are open at once, or until
  // `deadline` after the first of them came; from then on they are answered
  // as usual. GateOpenedByCount tells which of the two opened it.
  void HoldUntilInFlight(const std::string& prefix, std::size_t count, std::chrono::milliseconds deadline);
  bool GateOpenedByCount(const std::string& prefix) const;
  // The most requests for paths starting with `prefix` that were open at
  // the same time (from the request's arrival until its connection closed).
  std::size_t MostInFlight(const std::string& prefix) const;
  // Requests for `path` whose client closed the connection before the
  // whole answer had been sent (a held, gated or stalled one included).
  std::size_t Abandoned(const std::string& path) const;

  // Answers requests for `path` with status 200 and a chunked body that
  // repeats `chunk` for as long as the client reads.
  void Endless(const std::string& path, const std::string& contentType, std::string chunk);
  // Bytes sent so far in answers to `path`, heads included.
  std::size_t BytesSent(const std::string& path) const;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;

  // Requests received so far, in order; with a path, only those for it.
  std::vector<Request> Requests() const;
  std::vector<Request> Requests(const std::string& path) const;

 private:
  struct Answer {
    std::string contentType, body;
    std::map<std::string, std::string> headers;
    std::string status = "200 OK";
    bool raw = false;      // body is the whole answer
    bool endless = false;  // `body` is the chunk repeated for ever
  };
  void Loop();
  // The answer to send; nothing for a stalled path. `holdAt` is where a
  // held answer pauses (npos: nowhere); `repeat` is what follows the answer
  // again and again (empty: nothing).
  std::optional<std::string> Respond(const Request& r, std::size_t& holdAt, std::string& repeat);
  bool Held(const std::string& path) const;
  struct Gate {
    std::size_t count = 0;
    std::chrono::milliseconds deadline{};
    std::optional<std::chrono::steady_clock::time_point> first;  // of its requests
    bool open = false, byCount = false;
  };
  // Opens the gates whose time has come, given the requests now open.
  void OpenGates(const std::map<std::string, std::size_t>& openByGate);
  // The gate whose prefix `path` starts with, or "" (none).
  std::string GateOf(const std::string& path) const;

  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::set<std::string> stalled_;
  std::map<std::string, std::function<bool(const Request&)>> guards_;
  std::map<std::string, std::size_t> held_;
  std::map<std::string, std::size_t> sent_;
  std::map<std::string, Gate> gates_;
  // Every request's stay: the order numbers of its arrival and of its
  // connection's close (0: still open).
  struct Stay {
    std::string path;
    std::uint64_t from = 0, to = 0;
  };
  std::vector<Stay> stays_;
  std::uint64_t events_ = 0;
  std::map<std::string, std::size_t> abandoned_;
  std::vector<Request> requests_;
  std::thread thread_;
};
