#include "platform/system/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace mm {
namespace {

constexpr std::size_t kPipeChunk = 4096;  // one pipe buffer page
constexpr std::size_t kTerminalChunk = 64 * 1024;
constexpr int kFullLineRestMillis = 10;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kWatchMillis = 1000;

int64_t SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// 0 nothing readable, 1 readable (data or end), -1 descriptor unusable.
int PollNow(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = poll(&p, 1, 0);
    if (n >= 0) {
      if (p.revents & POLLNVAL) return -1;
      return n > 0 ? 1 : 0;
    }
    if (errno != EINTR) return -1;
  }
}

// Reads at most `want` bytes without waiting and appends them to `out`: the count (0 at the
// end, -1 with errno), or nothing when the descriptor cannot be read that way (a terminal).
std::optional<ssize_t> ReadWithoutWaiting(int fd, std::size_t want, std::string& out) {
  static thread_local std::array<char, kReadChunk> buffer;
  // The last descriptor that refused, so a terminal is not asked on every read.
  static thread_local int refused = -1;
  if (fd == refused) return std::nullopt;
  iovec into{buffer.data(), std::min(want, buffer.size())};
  ssize_t n = preadv2(fd, &into, 1, -1, RWF_NOWAIT);
  if (n < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ESPIPE)) {
    refused = fd;
    return std::nullopt;
  }
  if (n > 0) out.append(buffer.data(), static_cast<std::size_t>(n));
  return n;
}

// A description of terminal `fd` of the door's own, opened non-blocking; -1 where the
// system will not open it again (no /proc, a terminal held exclusive).
int ReopenNonBlocking(int fd) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  int own = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (own < 0) return -1;
  struct stat was {}, now{};
  if (fstat(fd, &was) != 0 || fstat(own, &now) != 0 || was.st_rdev != now.st_rdev ||
      !isatty(own)) {
    close(own);
    return -1;
  }
  return own;
}

// One write that cannot block to terminal `fd` whose description is shared with the board:
// O_NONBLOCK is set for this call only and put back before anything else runs (the signal
// handlers only raise flags), on every way out. A board that got its line back non-blocking
// would see its own writes fail after the door.
ssize_t WriteNowShared(int fd, std::string_view bytes) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  if ((flags & O_NONBLOCK) != 0) return write(fd, bytes.data(), bytes.size());
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  const int error = errno;
  fcntl(fd, F_SETFL, flags);
  errno = error;
  return n;
}

}  // namespace

bool ReadAvailable(int fd, std::string& out, std::size_t limit, bool oneRead) {
  std::size_t taken = 0;
  while (taken < limit) {
    std::size_t want = std::min(kReadChunk, limit - taken);
    // Pipes and sockets read without blocking even on a blocking descriptor (which is the
    // board's, so its flags stay as they are): one call, no poll first.
    std::optional<ssize_t> tried = ReadWithoutWaiting(fd, want, out);
    if (tried) {
      ssize_t n = *tried;
      if (n > 0) {
        taken += static_cast<std::size_t>(n);
        if (oneRead) return true;
        continue;
      }
      if (n == 0) return false;
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    // A terminal: a poll tells an empty line from an ended one, then the count of what has
    // arrived lets the read take exactly that without the string grown (and zeroed) past it.
    int ready = PollNow(fd, POLLIN);
    if (ready < 0) return false;
    if (ready == 0) return true;
    int waiting = 0;
    bool takesAll = ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 &&
                    static_cast<std::size_t>(waiting) <= want;
    if (takesAll) want = static_cast<std::size_t>(waiting);
    std::size_t before = out.size();
    out.resize(before + want);
    ssize_t n = read(fd, out.data() + before, want);
    out.resize(before + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      if (oneRead && (takesAll || static_cast<std::size_t>(n) < want)) return true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

LineWriter::LineWriter(int fd) : fd_(fd) {
  if (IsSocket(fd)) {
    kind_ = Kind::kSocket;
  } else if (isatty(fd)) {
    kind_ = Kind::kTerminal;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) own_ = ReopenNonBlocking(fd);
  } else {
    kind_ = Kind::kOther;
  }
}

LineWriter::~LineWriter() {
  if (own_ >= 0) close(own_);
}

ssize_t LineWriter::WriteNow(std::string_view bytes) {
  switch (kind_) {
    case Kind::kSocket:
      return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    case Kind::kTerminal:
      bytes = bytes.substr(0, kTerminalChunk);
      if (own_ >= 0) return write(own_, bytes.data(), bytes.size());
      return WriteNowShared(fd_, bytes);
    case Kind::kOther:
      break;
  }
  // A pipe that polled writable has room for a page, so a page never blocks.
  return write(fd_, bytes.data(), std::min(bytes.size(), kPipeChunk));
}

bool LineWriter::WriteAll(std::string_view bytes, const std::function<bool()>& dropped,
                          int64_t stallMillis, const std::function<bool()>& stalled) {
  int64_t lastProgress = SteadyMillis();
  while (!bytes.empty()) {
    if (dropped && dropped()) return false;
    pollfd p{fd_, POLLOUT, 0};
    int64_t now = SteadyMillis();
    if (now - lastProgress >= stallMillis) return false;
    if (stalled && now - lastProgress >= kWatchMillis && stalled()) return false;
    int wait =
        static_cast<int>(std::min<int64_t>(kWatchMillis, stallMillis - (now - lastProgress)));
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (p.revents & POLLNVAL) return false;
    ssize_t n = WriteNow(bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      lastProgress = SteadyMillis();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Polled writable yet took nothing (a terminal's room is counted loosely): a short
      // rest instead of a spin until the stall limit.
      poll(nullptr, 0, kFullLineRestMillis);
      continue;
    }
    return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes, const std::function<bool()>& dropped,
              int64_t stallMillis, const std::function<bool()>& stalled) {
  return LineWriter(fd).WriteAll(bytes, dropped, stallMillis, stalled);
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsOpenDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

termios RawCallerSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF | IUCLC | IMAXBEL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8 | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

}  // namespace mm
