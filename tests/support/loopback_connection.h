#pragma once
// A TCP connection on loopback as a board or the launcher hands it over: the caller's end
// (close-on-exec) and the door's end (inherited, no close-on-exec). With `bufferBytes`, the
// caller's receive window and the door's send buffer are that small, so a caller who stops
// reading holds the door up at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mm::test {

struct LoopbackConnection {
  int caller = -1;
  int door = -1;
};

inline LoopbackConnection ConnectOnLoopback(int bufferBytes = 0) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  LoopbackConnection connection;
  connection.caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (bufferBytes > 0) {
    setsockopt(connection.caller, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  }
  connect(connection.caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
  connection.door = accept(listener, nullptr, nullptr);
  if (bufferBytes > 0) {
    setsockopt(connection.door, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
  }
  close(listener);
  return connection;
}

}  // namespace mm::test
