/*
 * Interprets output bytes into an 80 x 25 array of cells the way the PC's ANSI driver does. A
 * three-state parser (text, after ESC, inside ESC [) keeps its state between Write calls, so a
 * sequence split across two writes still runs. Runs of glyphs go through PutRun, which handles
 * wrap and scrolling; control bytes and finished sequences move the cursor, erase, or change the
 * attribute. Every cell change marks its row dirty, and the renderer reads those flags and the
 * bell count and then clears them.
 */
#include "platform/console/local_screen.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace mm {
namespace {

constexpr uint8_t kEscapeByte = 27;
// Capping each parameter keeps a long run of digits from overflowing int; a cursor move this large
// still clamps to the screen edge.
constexpr int kMaxParameter = 9999;
constexpr int kTabWidth = 8;

// Bytes the driver acts on; every other byte is a glyph.
constexpr std::array<bool, 256> MakeControlTable() {
  std::array<bool, 256> table{};
  for (int c : {7, 8, 9, 10, 13, 27}) table[c] = true;
  return table;
}
constexpr std::array<bool, 256> kControl = MakeControlTable();

// ANSI colour order (red first) to the PC's (blue first).
constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kColourBits = 0x07;
constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlink = 0x80;

uint8_t WithForeground(uint8_t attr, uint8_t colour) {
  // Replaces only the three colour bits, so the bright bit survives a colour change: attr 0x1E
  // with colour 4 gives 0x1C.
  return static_cast<uint8_t>((attr & ~kColourBits) | (colour & kColourBits));
}
uint8_t WithBackground(uint8_t attr, uint8_t colour) {
  // The colour goes into bits 4 to 6, keeping blink and the whole foreground: attr 0x07 with
  // colour 1 gives 0x17.
  return static_cast<uint8_t>((attr & ~kBackgroundBits) | ((colour & kColourBits) << 4));
}
uint8_t SwapForegroundAndBackground(uint8_t attr) {
  // Only the colour bits trade places; bright and blink stay put, so 0x1F (bright white on blue)
  // becomes 0x79 (bright blue on white).
  uint8_t fg = attr & kColourBits;
  uint8_t bg = (attr >> 4) & kColourBits;
  return WithBackground(WithForeground(attr, bg), fg);
}

// At returns this blank cell for any position off the screen, so a caller never reads outside the
// array.
const Cell kOffScreen{};

}  // namespace

// Every row starts dirty, so the first render draws the whole screen.
LocalScreen::LocalScreen() { dirty_.fill(true); }

const Cell& LocalScreen::At(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return kOffScreen;
  return cells_[(row - 1) * kColumns + (column - 1)];
}

void LocalScreen::Put(int row, int column, Cell cell) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  cells_[(row - 1) * kColumns + (column - 1)] = cell;
  MarkDirty(row);
}

void LocalScreen::SetAllCells(const Cells& cells) {
  cells_ = cells;
  // The whole grid is replaced, so every row needs redrawing.
  dirty_.fill(true);
}

void LocalScreen::SetCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
}

void LocalScreen::SetWindow(int top, int bottom) {
  windowTop_ = std::clamp(top, 1, kRows);
  // The bottom is clamped to at least the top, so the window never has fewer than one row:
  // SetWindow(20, 5) gives rows 20..20.
  windowBottom_ = std::clamp(bottom, windowTop_, kRows);
}

void LocalScreen::ClearWindow(uint8_t attr) {
  for (int row = windowTop_; row <= windowBottom_; ++row) {
    // The blanks take the given attribute, but attr_ itself is left as it was.
    std::fill_n(&cells_[(row - 1) * kColumns], kColumns, Cell{' ', attr});
    MarkDirty(row);
  }
  row_ = windowTop_;
  column_ = 1;
}

int LocalScreen::TakeBells() {
  // Reading the count resets it, so each BEL is rung once.
  int bells = bells_;
  bells_ = 0;
  return bells;
}

void LocalScreen::ClearDirty() { dirty_.fill(false); }

void LocalScreen::Write(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    const uint8_t byte = data[i];
    switch (state_) {
      case ParseState::kText: {
        // Non-control bytes are gathered up to the next control byte and placed with a single
        // PutRun call.
        if (!kControl[byte]) {
          size_t end = i + 1;
          while (end < size && !kControl[data[end]]) ++end;
          PutRun(data + i, end - i);
          i = end;
          continue;
        }
        switch (byte) {
          case 7:
            if (bells_ < INT_MAX) ++bells_;
            break;
          case 8:
            // Backspace only moves left; it erases nothing and never goes back to the previous
            // line.
            if (column_ > 1) --column_;
            break;
          case 9:
            Tab();
            break;
          case 10:
            LineFeed();
            break;
          case 13:
            // CR only returns to column 1, and LF only moves down, so a new line needs both.
            column_ = 1;
            break;
          case kEscapeByte:
            state_ = ParseState::kAfterEscape;
            break;
        }
        ++i;
        continue;
      }
      case ParseState::kAfterEscape:
        if (byte == '[') {
          state_ = ParseState::kCsi;
          ResetParameters();
          ++i;
        } else if (byte == '7' || byte == '8') {
          // The VT100 forms of save and restore cursor.
          RunSequence(byte == '7' ? 's' : 'u');
          state_ = ParseState::kText;
          ++i;
        } else if (byte == kEscapeByte) {
          // ESC ESC stays in this state, so only the last escape starts a sequence.
          ++i;
        } else {
          // Not a sequence this driver knows: the escape is dropped, the byte is text.
          state_ = ParseState::kText;
        }
        continue;
      case ParseState::kCsi:
        if (byte >= '0' && byte <= '9') {
          // Digits with no ';' before them count as the first parameter.
          if (paramCount_ == 0) paramCount_ = 1;
          // Digits after the sixteenth parameter are dropped.
          if (paramCount_ <= static_cast<int>(params_.size())) {
            int& value = params_[paramCount_ - 1];
            value = std::min(value * 10 + (byte - '0'), kMaxParameter);
          }
        } else if (byte == ';') {
          if (paramCount_ == 0) paramCount_ = 1;
          // paramCount_ stops at one past params_.size(), and Param and SelectGraphicRendition
          // limit it to the array size.
          if (paramCount_ <= static_cast<int>(params_.size())) ++paramCount_;
        } else if (byte >= 0x3C && byte <= 0x3F) {
          // A byte from '<' to '?' (the '?' in ESC [ ?7h) marks a private sequence; RunSequence
          // acts on it only for wrap.
          privateMarker_ = true;
        } else if (byte == ':' || (byte >= 0x20 && byte <= 0x2F)) {
          // A sequence with ':' or an intermediate byte is still read to its final byte, so none
          // of it leaks out as text, but it is not run.
          ignoreSequence_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          state_ = ParseState::kText;
          if (!ignoreSequence_) RunSequence(static_cast<char>(byte));
        } else if (byte == kEscapeByte) {
          // An ESC inside a sequence abandons it and starts a new one.
          state_ = ParseState::kAfterEscape;
        } else {
          // A broken sequence ends here and the byte is handled as ordinary output.
          state_ = ParseState::kText;
          continue;
        }
        ++i;
        continue;
    }
  }
}

void LocalScreen::PutRun(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // With wrap off and the cursor in column 80, each glyph would overwrite the one before, so
    // only the run's last byte lands there: "ABC" leaves 'C'.
    if (!wrap_ && column_ == kColumns) {
      // Without wrap every further glyph lands in the last column.
      Cell& cell = cells_[(row_ - 1) * kColumns + (kColumns - 1)];
      cell = Cell{bytes[count - 1], attr_};
      MarkDirty(row_);
      return;
    }
    // This is the number of columns from the cursor through column 80; at column 75 there is room
    // for 6.
    const size_t room = static_cast<size_t>(kColumns - column_ + 1);
    const size_t n = std::min(count, room);
    Cell* cell = &cells_[(row_ - 1) * kColumns + (column_ - 1)];
    for (size_t k = 0; k < n; ++k) cell[k] = Cell{bytes[k], attr_};
    MarkDirty(row_);
    bytes += n;
    count -= n;
    column_ += static_cast<int>(n);
    // For example, 10 glyphs at column 75: 6 fill columns 75..80 and column_ becomes 81. With wrap
    // on, the cursor moves to column 1 of the next line and the loop places the other 4 there.
    if (column_ > kColumns) {
      if (wrap_) {
        // As on the PC, the 80th glyph moves the cursor on at once.
        column_ = 1;
        LineFeed();
      } else {
        // The cursor stays in column 80, so the next glyph takes the no-wrap branch above.
        column_ = kColumns;
      }
    }
  }
}

void LocalScreen::Tab() {
  // Stops fall at 1 + multiples of 8: column 1 goes to 9, and both 9 and 12 go to 17.
  const int stop = ((column_ - 1) / kTabWidth + 1) * kTabWidth + 1;
  static constexpr uint8_t kSpaces[kTabWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  // The stop is capped at 81: from column 75 it writes 6 spaces to fill column 80, which with wrap
  // on moves the cursor to the next line.
  PutRun(kSpaces, static_cast<size_t>(std::min(stop, kColumns + 1) - column_));
}

void LocalScreen::LineFeed() {
  // Scrolling happens only on the window's bottom row. Below the window, the cursor moves down to
  // row 25 and then stays there without scrolling.
  if (row_ == windowBottom_) {
    ScrollUp();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void LocalScreen::ScrollUp() {
  const int top = windowTop_;
  const int bottom = windowBottom_;
  if (bottom > top) {
    // Rows top+1..bottom move up one in a single block copy; a one-row window skips the copy and
    // only blanks its row.
    std::memmove(&cells_[(top - 1) * kColumns], &cells_[top * kColumns],
                 sizeof(Cell) * kColumns * static_cast<size_t>(bottom - top));
  }
  // The new bottom row is blanked with the current attribute, so a set background colour fills it.
  Fill(bottom, 1, kColumns);
  for (int row = top; row <= bottom; ++row) MarkDirty(row);
}

void LocalScreen::Fill(int row, int fromColumn, int toColumn) {
  if (fromColumn > toColumn) return;
  // toColumn is inclusive; the end pointer is one past it.
  std::fill(&cells_[(row - 1) * kColumns + (fromColumn - 1)],
            &cells_[(row - 1) * kColumns + toColumn], Cell{' ', attr_});
  MarkDirty(row);
}

void LocalScreen::ResetParameters() {
  params_.fill(0);
  paramCount_ = 0;
  privateMarker_ = false;
  ignoreSequence_ = false;
}

int LocalScreen::Param(int index, int fallback) const {
  const int count = std::min(paramCount_, static_cast<int>(params_.size()));
  // A missing or zero parameter gives the fallback, so ESC [ 0A moves one row, just as ESC [ A
  // does.
  if (index >= count || params_[index] == 0) return fallback;
  return params_[index];
}

void LocalScreen::RunSequence(char final) {
  if (privateMarker_) {
    // Only ?7h and ?7l, which turn wrap on and off, do anything; every other private sequence is
    // ignored.
    if ((final == 'h' || final == 'l') && Param(0, 0) == 7) wrap_ = final == 'h';
    return;
  }
  switch (final) {
    case 'H':
    case 'f':
      // ESC [ 5;10H puts the cursor at row 5, column 10; values beyond the screen are clamped to
      // its edge.
      SetCursor(Param(0, 1), Param(1, 1));
      break;
    case 'A':
      // Relative moves clamp at the screen edges, not the text window's.
      SetCursor(row_ - Param(0, 1), column_);
      break;
    case 'B':
      SetCursor(row_ + Param(0, 1), column_);
      break;
    case 'C':
      SetCursor(row_, column_ + Param(0, 1));
      break;
    case 'D':
      SetCursor(row_, column_ - Param(0, 1));
      break;
    case 'J':
      EraseInDisplay(Param(0, 0));
      break;
    case 'K':
      EraseInLine(Param(0, 0));
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      SetCursor(savedRow_, savedColumn_);
      break;
    default:
      break;  // 6n has no one to answer locally; other finals mean nothing here.
  }
}

void LocalScreen::EraseInDisplay(int mode) {
  switch (mode) {
    case 0:
      Fill(row_, column_, kColumns);
      // Mode 0 clears from the cursor to the end of its line, then every window row below it.
      // Starting at windowTop_ keeps a cursor above the window from clearing rows outside it.
      for (int row = std::max(row_ + 1, windowTop_); row <= windowBottom_; ++row) {
        Fill(row, 1, kColumns);
      }
      break;
    case 1:
      // Mode 1 clears the window rows above the cursor, then its own line up to and including the
      // cursor.
      for (int row = windowTop_; row < std::min(row_, windowBottom_ + 1); ++row) {
        Fill(row, 1, kColumns);
      }
      Fill(row_, 1, column_);
      break;
    case 2:
      // Mode 2 clears only the text window and homes the cursor to its top row.
      ClearWindow(attr_);
      break;
    default:
      break;
  }
}

void LocalScreen::EraseInLine(int mode) {
  switch (mode) {
    case 0:
      Fill(row_, column_, kColumns);
      break;
    case 1:
      Fill(row_, 1, column_);
      break;
    case 2:
      Fill(row_, 1, kColumns);
      break;
    default:
      break;
  }
}

void LocalScreen::SelectGraphicRendition() {
  // With no parameters the count is 1 and params_[0] is 0, so ESC [ m resets just as ESC [ 0m
  // does.
  const int count = std::max(1, std::min(paramCount_, static_cast<int>(params_.size())));
  for (int k = 0; k < count; ++k) {
    const int p = params_[k];
    if (p >= 30 && p <= 37) {
      const uint8_t colour = kAnsiToPc[p - 30];
      // While reversed, the colours are stored swapped, so a foreground code writes the background
      // bits and a background code writes the foreground bits.
      attr_ = reversed_ ? WithBackground(attr_, colour) : WithForeground(attr_, colour);
    } else if (p >= 40 && p <= 47) {
      const uint8_t colour = kAnsiToPc[p - 40];
      attr_ = reversed_ ? WithForeground(attr_, colour) : WithBackground(attr_, colour);
    } else if (p >= 90 && p <= 97) {
      // Codes 90-97 set the colour together with the bright bit. Codes 100-107 write the
      // background bits directly, whether or not reversed_ is set.
      attr_ = static_cast<uint8_t>(WithForeground(attr_, kAnsiToPc[p - 90]) | kBright);
    } else if (p >= 100 && p <= 107) {
      attr_ = WithBackground(attr_, kAnsiToPc[p - 100]);
    } else {
      switch (p) {
        case 0:
          // Resets to attribute 7 and drops the reverse and conceal flags, so a later 27 or 28
          // does nothing.
          attr_ = 7;
          reversed_ = false;
          concealed_ = false;
          break;
        case 1:
          attr_ |= kBright;
          break;
        case 2:
        case 22:
          attr_ &= static_cast<uint8_t>(~kBright);
          break;
        case 5:
        case 6:
          attr_ |= kBlink;
          break;
        case 25:
          attr_ &= static_cast<uint8_t>(~kBlink);
          break;
        case 7:
          // The flag keeps a repeated ESC [ 7m from swapping the colours back.
          if (!reversed_) attr_ = SwapForegroundAndBackground(attr_);
          reversed_ = true;
          break;
        case 27:
          if (reversed_) attr_ = SwapForegroundAndBackground(attr_);
          reversed_ = false;
          break;
        case 8:
          if (!concealed_) {
            concealedForeground_ = attr_ & kForegroundBits;
            // Copies the background colour into the foreground so text is drawn invisibly. The
            // whole foreground nibble, bright bit included, is kept for code 28 to put back.
            attr_ = static_cast<uint8_t>((attr_ & ~kForegroundBits) | ((attr_ >> 4) & kColourBits));
          }
          concealed_ = true;
          break;
        case 28:
          if (concealed_) {
            attr_ = static_cast<uint8_t>((attr_ & ~kForegroundBits) | concealedForeground_);
          }
          concealed_ = false;
          break;
        case 39:
          // Sets the foreground to light grey, leaving the bright bit as it was.
          attr_ = WithForeground(attr_, 7);
          break;
        case 49:
          attr_ = WithBackground(attr_, 0);
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace mm
