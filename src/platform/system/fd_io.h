#pragma once
// Descriptor helpers shared by the caller-line backends: reading what has arrived without
// blocking, writing everything while watching for a hang-up, and raw terminal settings.
#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mm {

// Appends up to `limit` bytes that are already readable on `fd` to `out`; never blocks.
// Returns false when the other end is gone: end of input, hang-up, reset, I/O error.
// With `oneRead` it stops after a read that took less than it asked for, saving a poll
// per call where the next call comes soon anyway (an end of input is then seen then).
bool ReadAvailable(int fd, std::string& out, std::size_t limit, bool oneRead = false);

// A caller who takes none of the door's output for this long is gone.
inline constexpr int64_t kCallerStallMillis = 60000;

// The caller's line for writing; no write() on it ever blocks, so the stall limit and the
// door's own watches always get their turn. A terminal is the reason: once its buffer is
// nearly full, poll() still says it can write, and a blocking write() then waits inside
// the kernel until the caller reads, which a caller who stopped reading never does. So a
// terminal is written through a description of its own, opened non-blocking: the one the
// board handed over is shared with the board and keeps its flags.
class LineWriter {
 public:
  explicit LineWriter(int fd);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Writes every byte, waiting in poll() while the line is full. `dropped` is asked at
  // least once a second while waiting, so a hang-up noticed elsewhere ends the wait;
  // `stalled` is asked only once the other end has taken nothing for a whole second.
  // Returns false when the line is gone (EPIPE, ECONNRESET, EIO, ...), when either says so,
  // or when the other end has taken nothing for `stallMillis`. Sockets are written without
  // raising SIGPIPE.
  bool WriteAll(std::string_view bytes, const std::function<bool()>& dropped,
                int64_t stallMillis = kCallerStallMillis,
                const std::function<bool()>& stalled = {});

 private:
  enum class Kind { kSocket, kTerminal, kOther };
  // What the line takes now without waiting: the count, or -1 with errno.
  ssize_t WriteNow(std::string_view bytes);

  int fd_;
  int own_ = -1;  // the terminal's non-blocking description, when it could be opened
  Kind kind_;
};

// LineWriter(fd).WriteAll(...), for a descriptor written once.
bool WriteAll(int fd, std::string_view bytes, const std::function<bool()>& dropped,
              int64_t stallMillis = kCallerStallMillis,
              const std::function<bool()>& stalled = {});

bool IsSocket(int fd);
bool IsOpenDescriptor(int fd);

// Raw settings for a caller's terminal: no echo, no line editing, no signals, no input or
// output translation (the door sends its own CR LF), 8 bits, reads return per byte.
// Speed and the modem-control flags are left as they were.
termios RawCallerSettings(termios settings);

}  // namespace mm
