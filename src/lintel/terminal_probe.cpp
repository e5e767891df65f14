#include "lintel/terminal_probe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "lintel/caller_abilities.h"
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
// After the first answer: who the terminal is, and its size, from where the cursor stops
// when sent to the far corner. A terminal answers in order, so the position comes last.
constexpr std::string_view kAttributesRequest = "\x1b[c";
constexpr std::string_view kToFarCorner = "\x1b[999;999H";
// A terminal that answered once answers again about as fast; a short wait serves one that
// does not.
constexpr int64_t kShortestSecondWait = 500;
constexpr int kLargestScreen = 255;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips digits from `at`; returns the first position after them.
std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

struct ProbeAnswer {
  bool ansi = false;
  std::optional<CursorPosition> position;
  int64_t millis = 0;  // how long the answer took
};

// What a caller sent in answer, kept small however much comes: the last few hundred bytes
// (room for a device-attributes answer and a position report), and whether any '[' came.
class AnswerBytes {
 public:
  // Takes one byte; true when it completes a cursor position report.
  bool Take(char c) {
    if (c == '[') sawBracket_ = true;
    if (kept_.size() == kMostKept) kept_.erase(0, kMostKept / 2);
    kept_ += c;
    return c == 'R' && HoldsCursorReport(kept_);
  }
  bool SawBracket() const { return sawBracket_; }
  const std::string& Kept() const { return kept_; }

 private:
  static constexpr std::size_t kMostKept = 256;
  std::string kept_;
  bool sawBracket_ = false;
};

// Reads until a whole position report is in or `waitMillis` have passed; a caller who never
// stops sending is looked at against the clock every few hundred bytes.
AnswerBytes ReadAnswer(Door& door, int64_t waitMillis) {
  const int64_t deadline = door.clock.MonotonicMillis() + waitMillis;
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
  return answer;
}

// One attempt.
ProbeAnswer AskOnce(Door& door, bool testCells) {
  door.line.PurgeInput();
  if (testCells) door.line.SendString(kCellTest);
  door.line.SendString(kPositionRequest);
  const int64_t start = door.clock.MonotonicMillis();
  const AnswerBytes answer = ReadAnswer(door, kAnswerWaitMillis);
  return {answer.SawBracket(), ReportedPosition(answer.Kept()),
          door.clock.MonotonicMillis() - start};
}

// The device-attributes answer in `bytes`: ESC [ up to its final "c", or "".
std::string AttributesAnswer(std::string_view bytes) {
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t end = start + 2;
    while (end < bytes.size() && bytes[end] != 'c' && bytes[end] != 'R' && bytes[end] != '\x1b') {
      ++end;
    }
    if (end < bytes.size() && bytes[end] == 'c') {
      return std::string(bytes.substr(start, end + 1 - start));
    }
  }
  return "";
}

// Asks who the terminal is and how big its screen is (where telnet did not say), then puts
// the cursor back on the row the probe wrote on.
void LearnTerminal(Door& door, const CursorPosition& probeRow, int64_t firstAnswerMillis) {
  door.line.PurgeInput();
  door.line.SendString(kAttributesRequest);
  door.line.SendString(kToFarCorner);
  door.line.SendString(kPositionRequest);
  const std::string received =
      ReadAnswer(door, std::min(kAnswerWaitMillis, kShortestSecondWait + 2 * firstAnswerMillis))
          .Kept();
  CallerTerminal& terminal = door.line.Terminal();
  terminal.attributes = AttributesAnswer(received);
  const auto corner = ReportedPosition(received);
  if (corner && terminal.rows == 0 && corner->row >= 2 && corner->row <= kLargestScreen) {
    terminal.rows = corner->row;
    terminal.columns = std::min(corner->column, kLargestScreen);
  }
  terminal.brightBackgrounds = terminal.brightBackgrounds || SpeaksCterm(terminal);
  door.line.SendString("\x1b[" + std::to_string(probeRow.row) + ";1H");
}

}  // namespace

std::optional<CursorPosition> ReportedPosition(std::string_view bytes) {
  const auto number = [](std::string_view digits) {
    return digits.size() > 4 ? 9999 : std::stoi(std::string(digits));
  };
  for (std::size_t start = bytes.find("\x1b["); start != std::string_view::npos;
       start = bytes.find("\x1b[", start + 1)) {
    std::size_t at = SkipDigits(bytes, start + 2);
    if (at == start + 2 || at >= bytes.size() || bytes[at] != ';') continue;
    std::size_t end = SkipDigits(bytes, at + 1);
    if (end > at + 1 && end < bytes.size() && bytes[end] == 'R') {
      return CursorPosition{number(bytes.substr(start + 2, at - start - 2)),
                            number(bytes.substr(at + 1, end - at - 1))};
    }
  }
  return std::nullopt;
}

std::optional<int> ReportedColumn(std::string_view bytes) {
  const auto position = ReportedPosition(bytes);
  if (!position) return std::nullopt;
  return position->column;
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
      const std::optional<int> column =
          answer.position ? std::optional<int>(answer.position->column) : std::nullopt;
      if (testCells && column == kColumnAfterOneCell) charset.Use(CallerCharsetKind::kUtf8);
      if (answer.position) LearnTerminal(door, *answer.position, answer.millis);
      door.line.PurgeInput();
      break;
    }
  }
  if (testCells) door.line.SendString(kCellTestWipe);
}

}  // namespace mm
