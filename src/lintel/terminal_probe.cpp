#include "lintel/terminal_probe.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "platform/line/caller_charset.h"

namespace mm {
namespace {

constexpr int kAttempts = 2;
constexpr int64_t kAnswerWaitMillis = 2000;
constexpr int kBytesPerLook = 256;
constexpr std::string_view kPositionRequest = "\x1b[6n";
// At the start of a line, "c cedilla" in UTF-8: a UTF-8 terminal draws one cell, a code page
// 437 terminal two. The column in the position report tells them apart.
constexpr std::string_view kCellTest = "\r\xC3\xA7";
constexpr int kColumnAfterOneCell = 2;
// Blanks over whatever the cell test left, for terminals that never clear.
constexpr std::string_view kCellTestWipe = "\r  \r";

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips digits from `at`; returns the first position after them.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

struct ProbeAnswer {
  bool ansi = false;
  std::optional<int> column;
};

// What a caller sent in answer, kept small however much comes: only the bytes from the
// last escape on, as far as a report can reach, and whether any '[' came at all.
class AnswerBytes {
 public:
  // Takes one byte; true when it completes a cursor position report.
  bool Take(char c) {
    if (c == '[') sawBracket_ = true;
    if (c == '\x1b') kept_.clear();
    if (kept_.size() < kLongestReport) kept_ += c;
    return c == 'R' && HoldsCursorReport(kept_);
  }
  bool SawBracket() const { return sawBracket_; }
  std::optional<int> Column() const { return ReportedColumn(kept_); }

 private:
  // ESC [ row ; column R with room for long numbers.
  static constexpr std::size_t kLongestReport = 32;
  std::string kept_;
  bool sawBracket_ = false;
};

// One attempt. Reads until a whole report is in or the wait ends; a caller who never stops
// sending is looked at against the clock every few hundred bytes.
ProbeAnswer AskOnce(Door& door, bool testCells) {
  door.line.PurgeInput();
  if (testCells) door.line.SendString(kCellTest);
  door.line.SendString(kPositionRequest);
  const int64_t deadline = door.clock.MonotonicMillis() + kAnswerWaitMillis;
  AnswerBytes answer;
  bool reported = false;
  for (;;) {
    for (int taken = 0; !reported && taken < kBytesPerLook && door.line.CharWaiting() != 0;
         ++taken) {
      reported = answer.Take(static_cast<char>(door.line.ReadChar()));
    }
    if (reported) break;
    // A closed line polls readable at once; waiting on it would spin.
    if (door.line.CarrierDropped() != 0) break;
    const int64_t left = deadline - door.clock.MonotonicMillis();
    if (left <= 0) break;
    const std::array<int, 1> fds{door.line.WaitDescriptor()};
    door.clock.WaitReadable(fds, static_cast<int>(left));
  }
  return {answer.SawBracket(), answer.Column()};
}

}  // namespace

std::optional<int> ReportedColumn(std::string_view bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t at = SkipDigits(bytes, start + 2);
    if (at == start + 2 || at >= bytes.size() || bytes[at] != ';') continue;
    std::size_t end = SkipDigits(bytes, at + 1);
    if (end > at + 1 && end < bytes.size() && bytes[end] == 'R') {
      const std::string_view digits = bytes.substr(at + 1, end - at - 1);
      return digits.size() > 4 ? 9999 : std::stoi(std::string(digits));
    }
  }
  return std::nullopt;
}

bool HoldsCursorReport(std::string_view bytes) { return ReportedColumn(bytes).has_value(); }

void DetectTerminal(Door& door) {
  if (door.state.LocalMode == 1) {
    door.state.AnsiCapable = kYes;
    return;
  }
  const auto setting = CallerCharsetSetting(door.env.Get("MURAL_CALLER_CHARSET"));
  CallerCharset& charset = door.line.Charset();
  charset.Use(setting.value_or(CallerCharsetKind::kCp437));
  const bool testCells = !setting;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const ProbeAnswer answer = AskOnce(door, testCells);
    if (answer.ansi) {
      door.state.AnsiCapable = kYes;
      if (testCells && answer.column == kColumnAfterOneCell) charset.Use(CallerCharsetKind::kUtf8);
      door.line.PurgeInput();
      break;
    }
  }
  if (testCells) door.line.SendString(kCellTestWipe);
}

}  // namespace mm
