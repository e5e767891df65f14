#include "e2e/caller_terminal.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <vterm.h>

#include <array>
#include <chrono>

namespace mm::test {
namespace {

// What a code page 437 font draws for bytes 128-255, as UTF-8.
const std::array<std::string, 128>& Cp437Glyphs() {
  static const std::array<std::string, 128> glyphs = [] {
    std::array<std::string, 128> table;
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    for (int byte = 128; byte < 256; ++byte) {
      char in = static_cast<char>(byte);
      char out[8];
      char* inPtr = &in;
      char* outPtr = out;
      size_t inLeft = 1, outLeft = sizeof out;
      if (cd != reinterpret_cast<iconv_t>(-1) &&
          iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) {
        table[byte - 128].assign(out, outPtr);
      } else {
        table[byte - 128] = "?";
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
  }();
  return glyphs;
}

int Colour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 1000 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

CallerTerminal::CallerTerminal(DoorProcess& door, CallerCharsetUsed charset, bool homesOnClear)
    : door_(door), charset_(charset), homesOnClear_(homesOnClear) {
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

CallerTerminal::~CallerTerminal() { vterm_free(vterm_); }

void CallerTerminal::Draw() {
  const std::string& output = door_.Output();
  std::string bytes;
  for (; drawn_ < output.size(); ++drawn_) {
    const char c = output[drawn_];
    const auto byte = static_cast<unsigned char>(c);
    if (charset_ == CallerCharsetUsed::kCp437 && byte >= 128) {
      bytes += Cp437Glyphs()[byte - 128];
    } else {
      bytes += c;
    }
    static constexpr std::string_view kClear = "\x1b[2J";
    clearSeen_ = c == kClear[clearSeen_] ? clearSeen_ + 1 : (c == '\x1b' ? 1 : 0);
    if (clearSeen_ == kClear.size()) {
      clearSeen_ = 0;
      if (homesOnClear_) bytes += "\x1b[H";
    }
  }
  if (bytes.empty()) return;
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  // Answers to requests such as ESC [ 6 n go back to the door.
  char answer[256];
  for (size_t n; (n = vterm_output_read(vterm_, answer, sizeof answer)) > 0;) {
    door_.Send(std::string_view(answer, n));
  }
}

bool CallerTerminal::WaitForText(std::string_view text, int timeoutMillis) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  for (;;) {
    Draw();
    for (int row = 1; row <= kRows; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    door_.Drain(20);
  }
}

void CallerTerminal::Settle(int millis) {
  door_.Drain(millis);
  Draw();
}

::testing::AssertionResult CallerTerminal::Step(std::string_view text, std::string_view keys) {
  if (!WaitForText(text)) {
    return ::testing::AssertionFailure() << "no \"" << text << "\" on:\n" << Screen();
  }
  door_.Send(keys);
  return ::testing::AssertionSuccess();
}

std::vector<CallerCell> CallerTerminal::Cells() const {
  std::vector<CallerCell> cells;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      CallerCell c;
      c.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
      c.foreground = Colour(cell.fg);
      c.background = Colour(cell.bg);
      c.bold = cell.attrs.bold != 0;
      c.blink = cell.attrs.blink != 0;
      cells.push_back(c);
    }
  }
  return cells;
}

std::string CallerTerminal::Row(int row) const {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return text;
}

std::string CallerTerminal::Screen() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += Row(row) + "|\n";
  return text;
}

bool CallerTerminal::ShowsReplacementCharacter() const {
  for (const CallerCell& cell : Cells()) {
    if (cell.ch == U'\uFFFD') return true;
  }
  return false;
}

}  // namespace mm::test
