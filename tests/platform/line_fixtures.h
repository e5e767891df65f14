#pragma once
// Descriptor pairs and bounded reads for the caller-line tests.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/line/line_backend.h"

namespace mm::test {

// Owns a descriptor; closes it once.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Fd& operator=(Fd&&) = delete;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct FdPair {
  Fd a, b;  // for a pipe: a is the read end, b the write end
};

inline FdPair MakePipe() {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  return {Fd(fds[0]), Fd(fds[1])};
}

inline FdPair MakeSocketPair() {
  int fds[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
  return {Fd(fds[0]), Fd(fds[1])};
}

// a is the master (the caller's side), b the slave (the line the door is given), in the
// cooked mode a fresh terminal has.
inline FdPair MakePty() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  return {Fd(master), Fd(slave)};
}

inline void WriteBytes(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Reads until `count` bytes came or nothing arrives for `quietMillis`.
inline std::string ReadBytes(int fd, std::size_t count, int quietMillis = 2000) {
  std::string out;
  char buffer[4096];
  while (out.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMillis) <= 0) break;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// Waits (in poll) until `fd` has something to read.
inline bool WaitReadable(int fd, int millis = 2000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, millis) > 0;
}

// What the line delivers until `count` bytes came, the line is gone, or nothing arrives for
// `quietMillis`.
inline std::string ReceiveBytes(LineBackend& line, std::size_t count, int quietMillis = 2000) {
  std::string out;
  while (out.size() < count) {
    if (!line.Receive(out)) break;
    if (out.size() >= count) break;
    if (!WaitReadable(line.ReadDescriptor(), quietMillis)) break;
  }
  return out;
}

}  // namespace mm::test
