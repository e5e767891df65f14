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

namespace mm {
namespace {

constexpr std::size_t kWriteChunk = 4096;  // one pipe buffer page, so a write never stalls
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

bool WriteAll(int fd, std::string_view bytes, const std::function<bool()>& dropped,
              int64_t stallMillis, const std::function<bool()>& stalled) {
  bool socket = IsSocket(fd);
  int64_t lastProgress = SteadyMillis();
  while (!bytes.empty()) {
    if (dropped && dropped()) return false;
    pollfd p{fd, POLLOUT, 0};
    int64_t now = SteadyMillis();
    if (now - lastProgress >= stallMillis) return false;
    if (stalled && now - lastProgress >= kWatchMillis && stalled()) return false;
    int wait =
        static_cast<int>(std::min<int64_t>(kWatchMillis, stallMillis - (now - lastProgress)));
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (p.revents & POLLNVAL) return false;
    // A socket takes what fits without blocking; anything else one page at a time.
    std::size_t size = socket ? bytes.size() : std::min(bytes.size(), kWriteChunk);
    ssize_t n = socket ? send(fd, bytes.data(), size, MSG_NOSIGNAL | MSG_DONTWAIT)
                       : write(fd, bytes.data(), size);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      lastProgress = SteadyMillis();
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return false;
  }
  return true;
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
