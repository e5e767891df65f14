#pragma once
// A TCP connection on loopback as a board or the launcher hands it over: the caller's end
// (close-on-exec) and the door's end (inherited, no close-on-exec). With `bufferBytes`, the
// caller's receive window and the door's send buffer are that small, so a caller who stops
// reading holds the door up at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace mm::test {

// A socket listening on loopback at a port the kernel chose.
struct LoopbackListener {
  int fd = -1;
  sockaddr_in address{};
  // "127.0.0.1:PORT", as a board's socket mode names it.
  std::string Target() const { return "127.0.0.1:" + std::to_string(ntohs(address.sin_port)); }
};

inline LoopbackListener ListenOnLoopback() {
  LoopbackListener listener;
  listener.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  listener.address.sin_family = AF_INET;
  listener.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof listener.address;
  bind(listener.fd, reinterpret_cast<sockaddr*>(&listener.address), length);
  listen(listener.fd, 1);
  getsockname(listener.fd, reinterpret_cast<sockaddr*>(&listener.address), &length);
  return listener;
}

struct LoopbackConnection {
  int caller = -1;
  int door = -1;
};

inline LoopbackConnection ConnectOnLoopback(int bufferBytes = 0) {
  LoopbackListener listener = ListenOnLoopback();
  LoopbackConnection connection;
  connection.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bufferBytes > 0) {
    setsockopt(connection.caller, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  }
  connect(connection.caller, reinterpret_cast<sockaddr*>(&listener.address),
          sizeof listener.address);
  connection.door = accept(listener.fd, nullptr, nullptr);
  if (bufferBytes > 0) {
    setsockopt(connection.door, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
  }
  close(listener.fd);
  return connection;
}

}  // namespace mm::test
