/*
 * Serves prepared HTTP answers on the loopback address from one background thread, so a test can
 * see what a client sent and how it copes with slow, refused, stalled or endless answers. Test
 * threads fill maps keyed by path or prefix under mutex_; Loop polls the sockets, collects bytes
 * in a Connection, lets ParseRequest split them and asks Respond for the text to send. Respond
 * reads the maps when a request is complete, so answers, guards, stalls and holds must be set
 * before that. The Connection objects belong to the thread alone and need no lock.
 */
#include "tests/support/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 127 may be.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  // A blank value has no first character to keep, so it ends here, before the length is computed
  // from npos.
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// One client socket, which carries one request. It first collects `in`, then either sends `out` or
// stays stalled; fd goes back to -1 once closed, which marks the entry for removal.
struct Connection {
  int fd = -1;
  std::string in, out;
  std::size_t sent = 0;
  bool answered = false;
  bool stalled = false;  // read on only to see the client close
  std::string path;      // of the request answered
  std::size_t holdAt = std::string::npos;  // a held answer pauses there
  std::string repeat;                      // sent again whenever `out` is all sent
  std::string gate;                        // the gate it waits at; empty: none
  std::size_t stay = std::string::npos;    // its entry in the server's stays
};

// Parses a complete request from `in`; false while more bytes are needed.
bool ParseRequest(const std::string& in, HttpServer::Request& r) {
  auto end = in.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::size_t lineEnd = in.find("\r\n");
  std::string line = in.substr(0, lineEnd);
  // The first and the last space bound the target, so one that holds spaces itself stays whole:
  // "GET /a b HTTP/1.1" gives "/a b".
  auto sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 <= sp1) return false;
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  // Without a '?' find returns npos and substr keeps the whole target; "/a.swf?x=1" gives
  // "/a.swf".
  r.path = r.target.substr(0, r.target.find('?'));
  // `end` is also where the last header's own line break starts, so that header is still read and
  // pos then steps past `end`. A request without headers skips the loop.
  for (std::size_t pos = lineEnd + 2; pos < end;) {
    std::size_t next = in.find("\r\n", pos);
    std::string h = in.substr(pos, next - pos);
    if (auto colon = h.find(':'); colon != std::string::npos)
      r.headers[Lower(Trim(h.substr(0, colon)))] = Trim(h.substr(colon + 1));
    pos = next + 2;
  }
  // Without a Content-Length the body counts as empty and the request is complete at the blank
  // line.
  std::size_t length = 0;
  if (auto it = r.headers.find("content-length"); it != r.headers.end())
    length = std::strtoul(it->second.c_str(), nullptr, 10);
  if (in.size() < end + 4 + length) return false;
  r.body = in.substr(end + 4, length);
  return true;
}

}  // namespace

// Lowering the name here matches the lower-case keys that ParseRequest stores.
std::string HttpServer::Request::Header(const std::string& name) const {
  auto it = headers.find(Lower(name));
  return it == headers.end() ? "" : it->second;
}

HttpServer::HttpServer() {
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads the choice back into addr for
  // port_.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(listenFd_);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  if (pipe2(wakeFd_, O_CLOEXEC | O_NONBLOCK) != 0) {
    // The destructor does not run when a constructor throws, so the socket has to be closed here.
    close(listenFd_);
    throw std::runtime_error("pipe failed");
  }
  // Started last, because Loop uses both the listening socket and the pipe at once.
  thread_ = std::thread([this] { Loop(); });
}

// The byte in the pipe wakes a poll that may have no time limit. The join comes before the closes
// because Loop uses these descriptors until it returns.
HttpServer::~HttpServer() {
  char c = 0;
  (void)!write(wakeFd_[1], &c, 1);
  thread_.join();
  close(listenFd_);
  close(wakeFd_[0]);
  close(wakeFd_[1]);
}

void HttpServer::Add(const std::string& path, const std::string& contentType, std::string body,
                     std::map<std::string, std::string> headers) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{contentType, std::move(body), std::move(headers)};
}

void HttpServer::AddStatus(const std::string& path, const std::string& status, const std::string& contentType,
                           std::string body, std::map<std::string, std::string> headers) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{contentType, std::move(body), std::move(headers), status};
}

void HttpServer::Endless(const std::string& path, const std::string& contentType, std::string chunk) {
  std::lock_guard lock(mutex_);
  Answer a{contentType, std::move(chunk), {}};
  a.endless = true;
  answers_[path] = std::move(a);
}

// Counts what send has accepted, summed over all answers to the path; the client may not have read
// that much yet.
std::size_t HttpServer::BytesSent(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = sent_.find(path);
  return it == sent_.end() ? 0 : it->second;
}

void HttpServer::Guard(const std::string& path, std::function<bool(const Request&)> allowed) {
  std::lock_guard lock(mutex_);
  guards_[path] = std::move(allowed);
}

void HttpServer::AddRaw(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  Answer a{"", std::move(bytes), {}};
  a.raw = true;
  answers_[path] = std::move(a);
}

void HttpServer::Hold(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  held_[path] = bytes;
}

// Only drops the entry. Loop notices at its next look, within about 20 ms, and sends the rest.
void HttpServer::Release(const std::string& path) {
  std::lock_guard lock(mutex_);
  held_.erase(path);
}

bool HttpServer::Held(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return held_.count(path) != 0;
}

// Stores a fresh gate, so calling it again for the same prefix closes the gate anew and forgets
// its first arrival.
void HttpServer::HoldUntilInFlight(const std::string& prefix, std::size_t count,
                                   std::chrono::milliseconds deadline) {
  std::lock_guard lock(mutex_);
  Gate gate;
  gate.count = count;
  gate.deadline = deadline;
  gates_[prefix] = gate;
}

bool HttpServer::GateOpenedByCount(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  auto it = gates_.find(prefix);
  return it != gates_.end() && it->second.byCount;
}

// The caller must hold mutex_. Open gates are skipped, so later requests pass straight through; of
// several closed gates that match, the first in string order wins, "/a" before "/a/b".
std::string HttpServer::GateOf(const std::string& path) const {
  for (auto& [prefix, gate] : gates_)
    if (!gate.open && path.rfind(prefix, 0) == 0) return prefix;
  return "";
}

// Locks mutex_ itself, so the caller must not hold it. The deadline runs from `first`, so a gate
// no request has reached cannot time out. When the count and the deadline are both met, the count
// wins and byCount is set.
void HttpServer::OpenGates(const std::map<std::string, std::size_t>& openByGate) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  for (auto& [prefix, gate] : gates_) {
    if (gate.open) continue;
    auto it = openByGate.find(prefix);
    const std::size_t open = it == openByGate.end() ? 0 : it->second;
    if (open >= gate.count) {
      gate.open = gate.byCount = true;
    } else if (gate.first && now - *gate.first >= gate.deadline) {
      gate.open = true;
    }
  }
}

std::size_t HttpServer::MostInFlight(const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  // +1 at each arrival, -1 at each close, in the order they happened.
  std::map<std::uint64_t, int> steps;
  // Arrivals numbered 1, 2 and 4 with a close at 3 give running totals 1, 2, 1, 2, so the answer
  // is 2. Order numbers are unique, so no two events share a step.
  for (const Stay& s : stays_) {
    if (s.path.rfind(prefix, 0) != 0) continue;
    ++steps[s.from];
    if (s.to) --steps[s.to];
  }
  std::size_t most = 0;
  long open = 0;
  for (auto& [when, step] : steps) {
    open += step;
    most = std::max(most, static_cast<std::size_t>(std::max(open, 0L)));
  }
  return most;
}

std::size_t HttpServer::Abandoned(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = abandoned_.find(path);
  return it == abandoned_.end() ? 0 : it->second;
}

void HttpServer::Stall(const std::string& path) {
  std::lock_guard lock(mutex_);
  stalled_.insert(path);
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpServer::Request> HttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Takes no lock of its own: Requests() locks mutex_, which is not recursive, and returns a copy to
// filter.
std::vector<HttpServer::Request> HttpServer::Requests(const std::string& path) const {
  std::vector<Request> r;
  for (auto& q : Requests())
    if (q.path == path) r.push_back(q);
  return r;
}

// Records the request first, so stalled and refused ones are listed too. A stall comes before a
// guard, and a guard before the answer. The guard runs with mutex_ held, so one that called the
// server would deadlock.
std::optional<std::string> HttpServer::Respond(const Request& r, std::size_t& holdAt, std::string& repeat) {
  std::lock_guard lock(mutex_);
  requests_.push_back(r);
  if (stalled_.count(r.path)) return std::nullopt;
  if (auto guard = guards_.find(r.path); guard != guards_.end() && !guard->second(r))
    return std::string(
        "HTTP/1.1 403 Forbidden\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
        "Connection: close\r\n\r\nforbidden");
  auto it = answers_.find(r.path);
  std::string status = "200 OK", type = "text/plain", body = "not found";
  std::map<std::string, std::string> extra;
  // Raw bytes leave here, before the code for holds and HEAD, so neither changes them.
  if (it != answers_.end() && it->second.raw) return it->second.body;
  if (it == answers_.end()) {
    status = "404 Not Found";
  } else {
    status = it->second.status;
    type = it->second.contentType;
    body = it->second.body;
    extra = it->second.headers;
  }
  // An empty chunk would mean the end of a chunked body, so it is sent as an ordinary answer of
  // length 0 instead.
  const bool endless = it != answers_.end() && it->second.endless && !body.empty();
  std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                     (endless ? "\r\nTransfer-Encoding: chunked"
                              : "\r\nContent-Length: " + std::to_string(body.size())) +
                     "\r\nConnection: close\r\n";
  for (auto& [name, value] : extra) head += name + ": " + value + "\r\n";
  head += "\r\n";
  // The offset counts from the start of the head: a 120-byte head and a hold of 5 pause at 125. A
  // hold longer than the body is cut to its size.
  if (auto hold = held_.find(r.path); hold != held_.end() && r.method != "HEAD")
    holdAt = head.size() + std::min(hold->second, body.size());
  if (endless && r.method != "HEAD") {
    char size[32];
    // A chunk is its length in hexadecimal, a line break, the data and another line break; 26
    // bytes start with "1a". The closing zero chunk is never sent, so the body has no end.
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    repeat = size + body + "\r\n";
    return head;
  }
  return r.method == "HEAD" ? head : head + body;
}

void HttpServer::Loop() {
  std::vector<Connection> conns;
  for (;;) {
    // Gated answers go out once enough requests of their gate are open, or
    // their deadline has passed.
    std::map<std::string, std::size_t> openByGate;
    // Counted afresh each round from the live connections, so a client that has gone no longer
    // helps to open a gate.
    for (auto& c : conns)
      if (!c.gate.empty()) ++openByGate[c.gate];
    bool gating = !openByGate.empty();
    if (gating) {
      OpenGates(openByGate);
      std::lock_guard lock(mutex_);
      for (auto& c : conns)
        if (!c.gate.empty() && gates_[c.gate].open) c.gate.clear();
    }
    // The pipe and the listening socket come first, so conns[i] belongs to fds[i + 2]. That is why
    // conns is not changed until all events are handled.
    std::vector<pollfd> fds{{wakeFd_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    // A held answer sends nothing until its path is released; the loop
    // looks again every 20 ms while one waits. A paused answer still sees
    // its client go.
    bool holding = false;
    for (auto& c : conns) {
      bool paused = c.answered && c.holdAt != std::string::npos && c.sent >= c.holdAt;
      if (paused && !Held(c.path)) c.holdAt = std::string::npos, paused = false;
      // A gated connection already has its answer in `out`; it just may not send yet.
      paused = paused || !c.gate.empty();
      holding = holding || paused;
      fds.push_back({c.fd, short(paused ? POLLRDHUP : c.answered ? POLLOUT : POLLIN), 0});
    }
    // Neither a release nor a passed deadline wakes poll, hence the short limit while something
    // waits. Otherwise only socket events and the pipe matter.
    if (poll(fds.data(), fds.size(), holding || gating ? 20 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    for (std::size_t i = 0; i < conns.size(); ++i) {
      Connection& c = conns[i];
      short ev = fds[i + 2].revents;
      if (!ev) continue;
      bool done = false, gone = false;
      if (fds[i + 2].events == POLLRDHUP) {
        // Paused, and the client has closed its side.
        done = gone = true;
      } else if (!c.answered) {
        char buf[16384];
        ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
          c.in.append(buf, n);
          Request r;
          if (!c.stalled && ParseRequest(c.in, r)) {
            c.path = r.path;
            {
              std::lock_guard lock(mutex_);
              // An index, not a pointer, since stays_ may move its entries as it grows.
              c.stay = stays_.size();
              // The first event gets number 1, which leaves 0 free to mean still open.
              stays_.push_back({r.path, ++events_, 0});
              c.gate = GateOf(r.path);
              if (!c.gate.empty() && !gates_[c.gate].first) gates_[c.gate].first = std::chrono::steady_clock::now();
            }
            if (auto answer = Respond(r, c.holdAt, c.repeat)) {
              c.out = std::move(*answer);
              c.answered = true;
            } else {
              c.stalled = true;
              // A stalled connection must not count towards a gate, and without one it keeps being
              // polled for input, which shows the client closing.
              c.gate.clear();
            }
          }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          done = true;
          // A client that leaves before its request is complete is not counted as abandoned; one
          // left stalled is.
          gone = c.stalled;
        }
      } else {
        // Stops at the hold point; with no hold, holdAt is npos and the whole of `out` may go.
        std::size_t end = std::min(c.out.size(), c.holdAt);
        ssize_t n = send(c.fd, c.out.data() + c.sent, end - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
          c.sent += n;
          std::lock_guard lock(mutex_);
          sent_[c.path] += std::size_t(n);
        }
        // Starting the chunk over keeps sent below the size, so an endless answer ends only when
        // sending fails.
        if (c.sent == c.out.size() && !c.repeat.empty()) {
          c.out = c.repeat;
          c.sent = 0;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) done = gone = true;
        if (c.sent == c.out.size()) done = true;
      }
      if (done) {
        shutdown(c.fd, SHUT_WR);
        close(c.fd);
        c.fd = -1;
        std::lock_guard lock(mutex_);
        if (c.stay != std::string::npos) stays_[c.stay].to = ++events_;
        if (gone && !c.path.empty()) ++abandoned_[c.path];
      }
    }
    // Closed entries leave only now, after the loop that pairs conns with fds by index.
    std::erase_if(conns, [](const Connection& c) { return c.fd < 0; });
    if (fds[1].revents & POLLIN) {
      // Takes all waiting clients; the listening socket does not block, so accept4 fails once none
      // is left and ends the loop.
      for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        conns.emplace_back().fd = fd;
    }
  }
  for (auto& c : conns) close(c.fd);
}
