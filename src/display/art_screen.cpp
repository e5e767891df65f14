/*
 * Follows how an 80-column ANSI screen takes a picture byte by byte, so that the art can be cut
 * into pages that each fit the screen. ArtWalker splits the text into single bytes and ESC
 * sequences. As it goes it moves a cursor, keeps SGR colours in an ArtColours and remembers the
 * lowest row a glyph landed on. ArtPages drives one walker over the whole art, peeking at each
 * token before taking it, so that a page can end just before the byte that would overflow it. Each
 * new page records the cursor and colours in force where it starts, so it can be drawn on its own.
 */
#include "display/art_screen.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace mm {
namespace {

constexpr char kEscape = '\x1b';
constexpr int kTabWidth = 8;
constexpr int kResetColours = 0;

enum class TokenKind { kDraws, kLineFeed, kOther };

struct Token {
  std::size_t size = 1;
  TokenKind kind = TokenKind::kOther;
};

struct Cursor {
  int row = 1, column = 1;
};

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7e; }

// A missing or zero parameter takes the fallback, so ESC[A and ESC[0A both move one row.
int Parameter(const std::vector<int>& parameters, std::size_t index, int fallback) {
  if (index >= parameters.size() || parameters[index] == 0) return fallback;
  return parameters[index];
}

// Even an empty text yields a single 0, which Apply treats as a reset: "" gives {0}, and "1;;5"
// gives {1, 0, 5}.
std::vector<int> NumbersOf(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    const std::string_view field = text.substr(start, end - start);
    // Anything that is not a number counts as 0, and a huge one as the largest int.
    auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec == std::errc::result_out_of_range) value = std::numeric_limits<int>::max();
    numbers.push_back(ec == std::errc::invalid_argument ? 0 : value);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return numbers;
}

// Walks the art the way the screen takes it, one byte or escape sequence at a time.
class ArtWalker {
 public:
  explicit ArtWalker(std::string_view art) : art_(art) {}

  bool Done() const { return at_ >= art_.size(); }
  std::size_t At() const { return at_; }
  const Cursor& Position() const { return cursor_; }
  const ArtColours& Colours() const { return colours_; }
  int LowestDrawnRow() const { return lowestDrawn_; }

  // Must not be called when Done(). A line feed or a plain byte is 1 long. ESC not followed by '['
  // takes itself and the next byte, or only itself at the end of the art. ESC [ runs through its
  // final byte in 0x40..0x7E, or to the end of the art if no final byte comes.
  Token Peek() const {
    const char c = art_[at_];
    if (c == '\n') return {1, TokenKind::kLineFeed};
    if (c != kEscape) return {1, Draws(c) ? TokenKind::kDraws : TokenKind::kOther};
    if (at_ + 1 >= art_.size() || art_[at_ + 1] != '[') {
      return {std::min<std::size_t>(2, art_.size() - at_), TokenKind::kOther};
    }
    std::size_t end = at_ + 2;
    while (end < art_.size() && !IsFinalByte(art_[end])) ++end;
    return {std::min(end + 1, art_.size()) - at_, TokenKind::kOther};
  }

  void Take() {
    const Token token = Peek();
    const char c = art_[at_];
    // Only a complete CSI is run. The parameter text leaves out ESC, '[' and the final byte, hence
    // size - 3. A bare ESC[ at the end of the art, with size 2, is stepped over and has no effect.
    if (c == kEscape && token.size > 2 && IsFinalByte(art_[at_ + token.size - 1])) {
      RunSequence(art_.substr(at_ + 2, token.size - 3), art_[at_ + token.size - 1]);
    } else if (token.size == 1) {
      TakeByte(c);
    }
    at_ += token.size;
  }

 private:
  // NUL and BEL draw nothing; ESC starts a sequence; the rest are glyphs on a PC.
  static bool Draws(char c) {
    switch (c) {
      case '\0':
      case '\a':
      case '\b':
      case '\t':
      case '\r':
      case '\n':
        return false;
      default:
        return true;
    }
  }

  // Tab stops fall at columns 9, 17 and so on: from column 5, ((4 / 8) + 1) * 8 + 1 = 9. A tab
  // never goes past column 80.
  void TakeByte(char c) {
    switch (c) {
      case '\r':
        cursor_.column = 1;
        return;
      case '\n':
        ++cursor_.row;
        return;
      case '\b':
        cursor_.column = std::max(1, cursor_.column - 1);
        return;
      case '\t':
        cursor_.column =
            std::min(kArtColumns, ((cursor_.column - 1) / kTabWidth + 1) * kTabWidth + 1);
        return;
      default:
        if (!Draws(c)) return;
        // The row is recorded before any wrap, so a glyph in column 80 of row 5 counts as row 5.
        lowestDrawn_ = std::max(lowestDrawn_, cursor_.row);
        // The wrap happens as soon as the glyph is drawn, not when the next glyph arrives, so a
        // line feed right after it moves down a further row.
        if (cursor_.column == kArtColumns) {
          ++cursor_.row;
          cursor_.column = 1;
        } else {
          ++cursor_.column;
        }
    }
  }

  void RunSequence(std::string_view parameterText, char final) {
    const std::vector<int> p = NumbersOf(parameterText);
    const int n = Parameter(p, 0, 1);
    switch (final) {
      case 'A':
        cursor_.row = std::max(1, cursor_.row - n);
        break;
      case 'B':
        // The downward move is capped at 6400 rows (80 x 80), so a huge count cannot overflow the
        // row.
        cursor_.row = cursor_.row + std::min(n, kArtColumns * kArtColumns);
        break;
      case 'C':
        cursor_.column = std::min(kArtColumns, cursor_.column + std::min(n, kArtColumns));
        break;
      case 'D':
        cursor_.column = std::max(1, cursor_.column - std::min(n, kArtColumns));
        break;
      case 'H':
      case 'f':
        // The row is capped but never raised, since the fallback already makes ESC[H row 1. The
        // column is clamped to 1..80.
        cursor_.row = std::min(n, kArtColumns * kArtColumns);
        cursor_.column = std::clamp(Parameter(p, 1, 1), 1, kArtColumns);
        break;
      case 'J':
        // Only ESC[2J homes the cursor; ESC[J and ESC[1J leave it where it is.
        if (Parameter(p, 0, 0) == 2) cursor_ = Cursor{};  // a PC homes on a clear
        break;
      case 's':
        saved_ = cursor_;
        break;
      case 'u':
        cursor_ = saved_;
        break;
      case 'm':
        for (int parameter : SgrParameters(parameterText)) colours_.Apply(parameter);
        break;
      default:
        break;
    }
  }

  std::string_view art_;
  std::size_t at_ = 0;
  Cursor cursor_, saved_;
  ArtColours colours_;
  // Stays 0 until a glyph is drawn, so art that draws nothing gives pages with rowsFilled 0.
  int lowestDrawn_ = 0;
};

}  // namespace

// Codes 30-37 and 40-47 pick a colour index and mark it as set by the art. Code 0 restores every
// default, including both Set flags. Unknown codes are ignored.
void ArtColours::Apply(int parameter) {
  if (parameter >= 30 && parameter <= 37) {
    foreground = parameter - 30;
    foregroundSet = true;
  } else if (parameter >= 40 && parameter <= 47) {
    background = parameter - 40;
    backgroundSet = true;
  } else {
    switch (parameter) {
      case kResetColours:
        *this = ArtColours{};
        break;
      case 1:
        bold = true;
        break;
      case 5:
      case 6:
        blink = true;
        break;
      case 7:
        reverse = true;
        break;
      case 8:
        hidden = true;
        break;
      case 22:
        bold = false;
        break;
      case 25:
        blink = false;
        break;
      case 27:
        reverse = false;
        break;
      case 28:
        hidden = false;
        break;
      case 39:
        // Codes 39 and 49 restore the default and clear the Set flag, so Sequence leaves that
        // colour out.
        foreground = ArtColours{}.foreground;
        foregroundSet = false;
        break;
      case 49:
        background = ArtColours{}.background;
        backgroundSet = false;
        break;
      default:
        break;
    }
  }
}

// Starts with 0 so that the terminal drops what was in force, then adds only what is on: bold,
// foreground 1 on background 4 gives ESC[0;1;31;44m.
std::string ArtColours::Sequence() const {
  std::string out = "\x1b[0";
  for (auto [on, code] : {std::pair{bold, "1"}, {blink, "5"}, {reverse, "7"}, {hidden, "8"}}) {
    if (on) out += std::string(";") + code;
  }
  if (foregroundSet) out += ";" + std::to_string(30 + foreground);
  if (backgroundSet) out += ";" + std::to_string(40 + background);
  return out + "m";
}

std::vector<int> SgrParameters(std::string_view parameters) { return NumbersOf(parameters); }

std::vector<ArtPage> ArtPages(std::string_view art, int rows) {
  // A row count below 1 is treated as 1.
  rows = std::max(rows, 1);
  std::vector<ArtPage> pages(1);
  ArtWalker walker(art);
  int top = 0;  // the art's row just above the page
  while (!walker.Done()) {
    const Token token = walker.Peek();
    const int row = walker.Position().row;
    // The test is on the cursor's row before the token is taken. With 24 rows and top 0, a glyph
    // on row 25 ends the page. A line feed on row 24 stays on the page and moves down to the free
    // prompt row, while a line feed on row 25 ends it.
    const bool drawsBelow = token.kind == TokenKind::kDraws && row > top + rows;
    const bool movesPastPromptRow = token.kind == TokenKind::kLineFeed && row > top + rows;
    if (drawsBelow || movesPastPromptRow) {
      pages.back().end = walker.At();
      // top moves by whole pages, so a jump far down skips blank screens. With 24 rows, top 0 and
      // a glyph on row 60, top becomes 24 * ((60 - 0 - 1) / 24) = 48, and the page starts on
      // screen row 12.
      top += rows * ((row - top - 1) / rows);
      ArtPage next;
      next.begin = next.end = walker.At();
      next.row = row - top;
      next.column = walker.Position().column;
      next.colours = walker.Colours();
      pages.push_back(next);
    }
    walker.Take();
    if (token.kind == TokenKind::kDraws) {
      // rowsFilled is counted in the page's own screen rows, relative to top.
      pages.back().rowsFilled = std::max(pages.back().rowsFilled, walker.LowestDrawnRow() - top);
    }
  }
  pages.back().end = art.size();
  while (pages.size() > 1 && pages.back().rowsFilled == 0) pages.pop_back();
  return pages;
}

}  // namespace mm
