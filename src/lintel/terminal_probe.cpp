#include "lintel/terminal_probe.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace mm {
namespace {

constexpr int kAttempts = 2;
constexpr int64_t kAnswerWaitMillis = 2000;
constexpr std::string_view kPositionRequest = "\x1b[6n";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips digits from `at`; returns the first position after them.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// One attempt: true when a "[" came back. Reads until a whole report is in or the wait ends.
bool AskOnce(Door& door) {
  door.line.PurgeInput();
  door.line.SendString(kPositionRequest);
  const int64_t deadline = door.clock.MonotonicMillis() + kAnswerWaitMillis;
  std::string received;
  for (;;) {
    while (door.line.CharWaiting() != 0) received += static_cast<char>(door.line.ReadChar());
    if (HoldsCursorReport(received)) break;
    // A closed line polls readable at once; waiting on it would spin.
    if (door.line.CarrierDropped() != 0) break;
    const int64_t left = deadline - door.clock.MonotonicMillis();
    if (left <= 0) break;
    const std::array<int, 1> fds{door.line.WaitDescriptor()};
    door.clock.WaitReadable(fds, static_cast<int>(left));
  }
  return received.find('[') != std::string::npos;
}

}  // namespace

bool HoldsCursorReport(std::string_view bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t at = SkipDigits(bytes, start + 2);
    if (at == start + 2 || at >= bytes.size() || bytes[at] != ';') continue;
    std::size_t end = SkipDigits(bytes, at + 1);
    if (end > at + 1 && end < bytes.size() && bytes[end] == 'R') return true;
  }
  return false;
}

void DetectTerminal(Door& door) {
  if (door.state.LocalMode == 1) {
    door.state.AnsiCapable = kYes;
    return;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (AskOnce(door)) {
      door.state.AnsiCapable = kYes;
      door.line.PurgeInput();
      return;
    }
  }
}

}  // namespace mm
