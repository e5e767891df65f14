/*
 * Emulates a caller's screen by feeding a door process's output through libvterm, translating
 * bytes for the chosen character set before the emulator sees them. Draw is the only path in: it
 * takes just the output not yet drawn, turns code page 437 bytes into UTF-8, adds a cursor home
 * after each ESC [ 2 J when asked, writes the batch to the emulator and sends any replies back to
 * the door, rewritten for the chosen device-attributes answer. WaitForText, Settle and Step all
 * call Draw before they look, so the screen reflects everything the door has sent. Cells, Row and
 * Screen read cells back from libvterm.
 */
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
  // Built once, on first use. iconv converts each byte from 128 to 255 on its own, and a byte it
  // cannot open or convert becomes "?", so every slot holds text; the index is byte - 128, e.g.
  // byte 0xB0 lands in slot 48.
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
    // Closes the descriptor only when iconv_open succeeded.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
  }();
  return glyphs;
}

// What a PC draws for bytes 1-31 and 127 (the C library's table has controls there).
constexpr char32_t kLowGlyphs[32] = {
    U' ',      U'\u263a', U'\u263b', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25d8', U'\u25cb', U'\u25d9', U'\u2642', U'\u2640', U'\u266a', U'\u266b', U'\u263c',
    U'\u25ba', U'\u25c4', U'\u2195', U'\u203c', U'\u00b6', U'\u00a7', U'\u25ac', U'\u21a8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221f', U'\u2194', U'\u25b2', U'\u25bc'};
constexpr char32_t kHouse = U'\u2302';

// NUL, BEL, BS, TAB, LF, CR and ESC: what ANSI.SYS on a PC acts on rather than draws.
bool PcActsOn(unsigned char byte) {
  return byte == 0 || byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13 ||
         byte == 27;
}

constexpr std::string_view kCtermAttributes = "\x1b[=67;84;101;114;109;1;319c";

// The terminal's answers with its device attributes replaced as `answer` says.
std::string WithAttributes(std::string answers, AttributesAnswer answer) {
  // kVterm passes libvterm's own replies through untouched.
  if (answer == AttributesAnswer::kVterm) return answers;
  // Each ESC [ ? ... c is taken as a device-attributes reply and replaced whole, from ESC through
  // the final c: kNone deletes it and kCterm puts the CTerm reply in its place. The search resumes
  // past the inserted text, so a replacement is never scanned again.
  for (std::size_t at = answers.find("\x1b[?"); at != std::string::npos;
       at = answers.find("\x1b[?", at)) {
    const std::size_t end = answers.find('c', at);
    // A reply with no final c is left as it is.
    if (end == std::string::npos) break;
    const std::string replacement =
        answer == AttributesAnswer::kCterm ? std::string(kCtermAttributes) : "";
    answers.replace(at, end + 1 - at, replacement);
    at += replacement.size();
  }
  return answers;
}

void AppendUtf8(std::string& out, char32_t cp);

// -1 for either default colour, the palette index for indexed colours, and otherwise 1000 plus the
// packed 24-bit RGB, so direct colours sit above every index: red 255, green 0, blue 0 gives 1000
// + 0xFF0000 = 16712680.
int Colour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 1000 + (colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue);
}

// Picks 1 to 4 bytes by range, e.g. kHouse U+2302 (below 0x10000) gives the three bytes E2 8C 82.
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

CallerTerminal::CallerTerminal(DoorProcess& door, CallerCharsetUsed charset, bool homesOnClear,
                               int rows, AttributesAnswer attributes)
    : door_(door),
      charset_(charset),
      homesOnClear_(homesOnClear),
      rows_(rows),
      attributes_(attributes) {
  vterm_ = vterm_new(rows_, kColumns);
  // Draw turns code page 437 bytes into UTF-8, so both charsets reach the emulator as UTF-8 and it
  // must decode them that way.
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_reset(screen_, 1);
}

CallerTerminal::~CallerTerminal() { vterm_free(vterm_); }

void CallerTerminal::Draw() {
  const std::string& output = door_.Output();
  std::string bytes;
  // drawn_ persists across calls, so each call handles only the bytes the door appended since the
  // last one.
  for (; drawn_ < output.size(); ++drawn_) {
    const char c = output[drawn_];
    const auto byte = static_cast<unsigned char>(c);
    // High bytes become their code page 437 glyph, and low controls a PC would show rather than
    // act on become glyphs. Everything else, including the controls a PC acts on, passes through
    // unchanged.
    if (charset_ == CallerCharsetUsed::kCp437 && byte >= 128) {
      bytes += Cp437Glyphs()[byte - 128];
    } else if (charset_ == CallerCharsetUsed::kCp437 && (byte < 32 || byte == 127) &&
               !PcActsOn(byte)) {
      AppendUtf8(bytes, byte == 127 ? kHouse : kLowGlyphs[byte]);
    } else {
      bytes += c;
    }
    static constexpr std::string_view kClear = "\x1b[2J";
    // Matches ESC [ 2 J even when it is split across calls. clearSeen_ counts matched bytes, and a
    // non-matching ESC restarts the count at 1, so ESC ESC [ 2 J still matches (1, 1, 2, 3, 4).
    clearSeen_ = c == kClear[clearSeen_] ? clearSeen_ + 1 : (c == '\x1b' ? 1 : 0);
    if (clearSeen_ == kClear.size()) {
      clearSeen_ = 0;
      // The home follows the clear in the same batch, so the emulator clears first and then homes.
      if (homesOnClear_) bytes += "\x1b[H";
    }
  }
  // With nothing written there can be no reply to collect.
  if (bytes.empty()) return;
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  // Answers to requests such as ESC [ 6 n go back to the door.
  char answer[256];
  std::string answers;
  // Reads in 256-byte chunks until the emulator has nothing left to give.
  for (size_t n; (n = vterm_output_read(vterm_, answer, sizeof answer)) > 0;) {
    answers.append(answer, n);
  }
  answers = WithAttributes(answers, attributes_);
  // Sends only what survives the attributes rewrite; with kNone and a lone attributes reply,
  // nothing goes to the door.
  if (!answers.empty()) door_.Send(answers);
}

// Alternates Draw, a scan of every row, and a 20 ms Drain. The deadline is checked only after a
// scan, so text already on screen succeeds even with a zero time-out.
bool CallerTerminal::WaitForText(std::string_view text, int timeoutMillis) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  for (;;) {
    Draw();
    for (int row = 1; row <= rows_; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    door_.Drain(20);
  }
}

void CallerTerminal::Settle(int millis) {
  // Drains first so everything that arrived is drawn in one pass.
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
  for (int row = 0; row < rows_; ++row) {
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
    // Row numbers are 1-based, while libvterm positions are 0-based.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
  }
  return text;
}

std::string CallerTerminal::Screen() const {
  std::string text;
  // The "|" marks each row's end so trailing spaces show in failure messages.
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "|\n";
  return text;
}

// Reads the screen as last drawn, so it sees only what a preceding WaitForText, Settle or Step has
// drawn.
bool CallerTerminal::ShowsReplacementCharacter() const {
  for (const CallerCell& cell : Cells()) {
    if (cell.ch == U'\uFFFD') return true;
  }
  return false;
}

}  // namespace mm::test
