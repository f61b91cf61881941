// The loopback server's socket calls through Winsock (tests/support/LoopbackServer.h).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

#include "tests/support/LoopbackServer.h"

namespace loopback::sock {
namespace {

// Winsock must be started before its other calls. Bound comes through here each time, and
// call_once lets several threads do so at once.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// SOCKET is unsigned, so the header's -1 is mapped to INVALID_SOCKET by name, and back in Ours.
SOCKET Native(Socket s) {
  return s == kNone ? INVALID_SOCKET : static_cast<SOCKET>(s);
}

Socket Ours(SOCKET s) {
  return s == INVALID_SOCKET ? kNone : static_cast<Socket>(s);
}

// A stream socket bound to 127.0.0.1 at a port of the system's choice. Not inherited by the
// programs a test starts.
SOCKET Bound() {
  StartWinsock();
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return s;
}

// Bound asks for port 0, so only getsockname knows the port chosen; it comes in network byte
// order.
int PortOf(SOCKET s) {
  sockaddr_in addr{};
  int len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Whether `s` becomes readable (or has a connection waiting) within `ms`.
bool ReadableWithin(SOCKET s, int ms) {
  WSAPOLLFD p{};
  p.fd = s;
  p.events = POLLRDNORM;
  // WSAPoll gives 0 on a timeout and a negative value on an error; both count as not readable.
  return WSAPoll(&p, 1, ms) > 0;
}

}  // namespace

Socket ListenLoopback(int* port) {
  const SOCKET s = Bound();
  // On this path `*port` is left as it was.
  if (s == INVALID_SOCKET) return kNone;
  listen(s, 64);
  *port = PortOf(s);
  return Ours(s);
}

Socket AcceptWithin(Socket listening, int ms) {
  if (!ReadableWithin(Native(listening), ms)) return kNone;
  return Ours(accept(Native(listening), nullptr, nullptr));
}

// A kTimedOut makes the server's Receive look at its stop flag and wait again, while 0 or -1 ends
// the connection.
long ReceiveWithin(Socket s, char* buffer, size_t n, int ms) {
  if (!ReadableWithin(Native(s), ms)) return kTimedOut;
  const int got = recv(Native(s), buffer, static_cast<int>(n), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

// May take fewer than `n` bytes; Serve goes on from the count returned.
long Send(Socket s, const char* data, size_t n) {
  const int sent = send(Native(s), data, static_cast<int>(n), 0);
  return sent == SOCKET_ERROR ? -1 : sent;
}

void CloseSocket(Socket s) {
  if (s != kNone) closesocket(Native(s));
}

// The socket never listens, so the port is only reserved until closesocket and may be given out
// again afterwards.
int ClosedPort() {
  const SOCKET s = Bound();
  const int port = PortOf(s);
  closesocket(s);
  return port;
}

}  // namespace loopback::sock
