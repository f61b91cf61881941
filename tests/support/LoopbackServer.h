// A raw HTTP/1.1 server on 127.0.0.1 for tests and benchmarks of the HTTP client. It keeps every
// request head exactly as it arrived (header lines in their order), answers each request with the
// bytes its responder returns (or holds the connection without answering when the responder
// returns nothing), and serves several requests on one kept-alive connection.
#pragma once

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

// The few socket calls the server makes, on a socket carried as intptr_t (-1: none). On Windows
// they are Winsock's (tests/support/win32/LoopbackSocket.cpp: <winsock2.h> stays out of the
// tests' own files).
namespace sock {
using Socket = intptr_t;
inline constexpr Socket kNone = -1;
inline constexpr long kTimedOut = -2;
#ifdef _WIN32
// A socket listening on 127.0.0.1 at a port of the system's choice, and that port.
Socket ListenLoopback(int* port);
// A connection taken within `ms`, or kNone.
Socket AcceptWithin(Socket listening, int ms);
// Bytes received within `ms` (0: the peer closed; kTimedOut; -1: an error).
long ReceiveWithin(Socket s, char* buffer, size_t n, int ms);
long Send(Socket s, const char* data, size_t n);
void CloseSocket(Socket s);
// A port on 127.0.0.1 where nothing listens (bound once, then released).
int ClosedPort();
#else
inline Socket Bound(sockaddr_in* addr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  *addr = {};
  addr->sin_family = AF_INET;
  addr->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr->sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(addr), sizeof *addr);
  return fd;
}
inline int PortOf(Socket fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}
inline Socket ListenLoopback(int* port) {
  sockaddr_in addr;
  const Socket fd = Bound(&addr);
  ::listen(static_cast<int>(fd), 64);
  *port = PortOf(fd);
  return fd;
}
inline Socket AcceptWithin(Socket listening, int ms) {
  pollfd p{static_cast<int>(listening), POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return kNone;
  return ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_CLOEXEC);
}
inline long ReceiveWithin(Socket s, char* buffer, size_t n, int ms) {
  pollfd p{static_cast<int>(s), POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return kTimedOut;
  return ::recv(static_cast<int>(s), buffer, n, 0);
}
inline long Send(Socket s, const char* data, size_t n) {
  return ::send(static_cast<int>(s), data, n, MSG_NOSIGNAL);
}
inline void CloseSocket(Socket s) {
  ::close(static_cast<int>(s));
}
inline int ClosedPort() {
  sockaddr_in addr;
  const Socket fd = Bound(&addr);
  const int port = PortOf(fd);
  ::close(static_cast<int>(fd));
  return port;
}
#endif
}  // namespace sock

// A complete response with a Content-Length.
inline std::string Response(const std::string& body, int status = 200,
                            const std::string& reason = "OK") {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

class Server {
 public:
  using Responder = std::function<std::optional<std::string>(const std::string& head)>;

  explicit Server(Responder respond) : respond_(std::move(respond)) {
    listen_ = sock::ListenLoopback(&port_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~Server() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    sock::CloseSocket(listen_);
  }

  int port() const { return port_; }
  std::string Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
  }

  // Each request head received so far (request line and header lines, up to the blank line).
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int Connections() const { return accepted_.load(); }

 private:
  void AcceptLoop() {
    while (!stop_) {
      const sock::Socket fd = sock::AcceptWithin(listen_, 20);
      if (fd == sock::kNone) continue;
      ++accepted_;
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Waits for data on `fd` until the server stops; false when it stops or the peer closes.
  bool Receive(sock::Socket fd, std::string& buffer) {
    char chunk[65536];
    while (!stop_) {
      const long n = sock::ReceiveWithin(fd, chunk, sizeof chunk, 20);
      if (n == sock::kTimedOut) continue;
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<size_t>(n));
      return true;
    }
    return false;
  }

  void Serve(sock::Socket fd) {
    std::string buffer;
    bool open = true;
    while (open && !stop_) {
      size_t end;
      while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!Receive(fd, buffer)) {
          open = false;
          break;
        }
      }
      if (!open) break;
      const std::string head = buffer.substr(0, end + 2);
      buffer.erase(0, end + 4);
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
      }
      const std::optional<std::string> answer = respond_(head);
      if (!answer) {
        // Hold the connection without a word until the client gives up or the server stops.
        std::string ignored;
        while (Receive(fd, ignored)) ignored.clear();
        break;
      }
      size_t sent = 0;
      while (sent < answer->size()) {
        const long n = sock::Send(fd, answer->data() + sent, answer->size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    sock::CloseSocket(fd);
  }

  Responder respond_;
  sock::Socket listen_ = sock::kNone;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::vector<std::thread> connections_;  // touched by the acceptor only, joined after it
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
inline int ClosedPort() {
  return sock::ClosedPort();
}

}  // namespace loopback
