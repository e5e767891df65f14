#pragma once
// Everything the door has sent down one descriptor (a socket or a terminal's master), kept
// whole so a failure can show it, with a mark past what the test has already seen.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "e2e/line_relay.h"

namespace mm::test {

class WireTranscript {
 public:
  explicit WireTranscript(int fd) : fd_(fd) {}

  // Reads until `text` arrives past the mark and moves the mark past it; false on time-out
  // or once the door has let go of the line.
  bool Expect(std::string_view text, int timeoutMillis = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
      auto found = wire_.find(text, mark_);
      if (found != std::string::npos) {
        mark_ = found + text.size();
        return true;
      }
      if (!ReadSome(MillisUntil(deadline))) return false;
    }
  }
  // True when the door lets go of the line within the time.
  bool ExpectClosed(int timeoutMillis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (ReadSome(MillisUntil(deadline))) {
    }
    return closed_;
  }
  // What came so far is passed over (bytes someone else read, say, are not looked for).
  void SkipSeen() { mark_ = wire_.size(); }
  // The descriptor has been closed by its owner; nothing more is read.
  void Detach() { fd_ = -1; }

  const std::string& Wire() const { return wire_; }
  std::string SinceMark() const { return wire_.substr(mark_); }

 private:
  bool ReadSome(int timeoutMillis) {
    if (fd_ < 0 || closed_) return false;
    pollfd wait{fd_, POLLIN, 0};
    if (poll(&wait, 1, timeoutMillis) <= 0) return false;
    char buffer[8192];
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) {  // the far end has closed (EIO on a terminal's master)
      closed_ = true;
      return false;
    }
    wire_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool closed_ = false;
  std::string wire_;
  std::size_t mark_ = 0;
};

}  // namespace mm::test
