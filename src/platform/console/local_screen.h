#pragma once
// The local PC text screen in memory: 80 x 25 cells of a code page 437 character and an
// attribute byte, a cursor, a text window. Output bytes are interpreted the way the PC's
// ANSI console driver does. Rows and columns are 1-based.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mm {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // PC attribute: blink<<7 | background<<4 | foreground
  bool operator==(const Cell&) const = default;
};

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  using Cells = std::array<Cell, kRows * kColumns>;

  LocalScreen();

  // Interprets output bytes: text, CR, LF, BS, BEL, TAB and ESC [ sequences
  // (CUP/HVP, CUU/CUD/CUF/CUB, ED, EL, SGR, s/u save and restore, ?7h/l wrap, 6n ignored).
  // Any byte sequence is accepted; nothing can make it fail. As on the PC, the glyph
  // written in column 80 moves the cursor to the next line at once (scrolling at the window
  // bottom); cells that must not move the cursor are set with Put.
  void Write(std::string_view bytes);

  const Cell& At(int row, int column) const;
  void Put(int row, int column, Cell cell);
  const Cells& AllCells() const { return cells_; }
  void SetAllCells(const Cells& cells);

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  void SetCursor(int row, int column);  // clamped to the screen
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  uint8_t Attribute() const { return attr_; }
  void SetAttribute(uint8_t attr) { attr_ = attr; }

  // Text window: output scrolls inside rows top..bottom (full width).
  void SetWindow(int top, int bottom);
  int WindowTop() const { return windowTop_; }
  int WindowBottom() const { return windowBottom_; }

  // Clears the text window to the attribute and homes the cursor in it.
  void ClearWindow(uint8_t attr);

  // Bells heard (the renderer rings the terminal's bell for each).
  int TakeBells();
  // Changes since the renderer last looked: one flag per row.
  bool RowDirty(int row) const { return dirty_[row - 1]; }
  void ClearDirty();

 private:
  // Interpreter state machine
  void LineFeed();
  void ScrollUp();
  void PutRun(const uint8_t* bytes, size_t count);
  void RunSequence(char final);
  void SelectGraphicRendition();
  void EraseInDisplay(int mode);
  void EraseInLine(int mode);
  void Fill(int row, int fromColumn, int toColumn);
  void Tab();
  void ResetParameters();
  int Param(int index, int fallback) const;
  void MarkDirty(int row) { dirty_[row - 1] = true; }

  Cells cells_{};
  std::array<bool, kRows> dirty_{};
  int row_ = 1, column_ = 1;
  int savedRow_ = 1, savedColumn_ = 1;
  uint8_t attr_ = 7;
  bool cursorVisible_ = true;
  bool wrap_ = true;
  int windowTop_ = 1, windowBottom_ = kRows;
  int bells_ = 0;
  // escape parsing
  enum class ParseState { kText, kAfterEscape, kCsi } state_ = ParseState::kText;
  std::array<int, 16> params_{};
  int paramCount_ = 0;
  bool privateMarker_ = false;
  bool ignoreSequence_ = false;  // intermediate bytes: a sequence this driver does not know
  // SGR 7 and 8 change the attribute in place; these remember how to undo them.
  bool reversed_ = false;
  bool concealed_ = false;
  uint8_t concealedForeground_ = 7;
};

}  // namespace mm
