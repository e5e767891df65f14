#pragma once
// Descriptor helpers shared by the caller-line backends: reading what has arrived without
// blocking, writing everything while watching for a hang-up, and raw terminal settings.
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

// Writes every byte, waiting in poll() while the kernel buffer is full. `dropped` is asked
// at least once a second while waiting, so a hang-up noticed elsewhere ends the wait;
// `stalled` is asked only once the other end has taken nothing for a whole second.
// Returns false when the line is gone (EPIPE, ECONNRESET, EIO, ...), when either says so,
// or when the other end has taken nothing for `stallMillis`. Sockets are written without
// raising SIGPIPE.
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
