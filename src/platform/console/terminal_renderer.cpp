/*
 * Keeps a copy of what the terminal shows (shown_) and on each Render redraws only the changed
 * stretch of each dirty row. It tracks the terminal's colours, cursor position and cursor
 * visibility so that repeated colour codes, cursor moves and show/hide codes are left out.
 * Invalidate forgets all of that, so the next Render rewrites the whole screen.
 */
#include "platform/console/terminal_renderer.h"

#include <array>

#include "platform/pc_codes/cp437.h"

namespace mm {
namespace {

// PC colour order (blue first) to ANSI (red first).
constexpr std::array<char, 8> kPcToAnsi = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";

}  // namespace

std::string_view TerminalRenderer::TakeOverBytes() { return "\x1b[0m\x1b[?7l\x1b[H\x1b[2J"; }

std::string_view TerminalRenderer::HandBackBytes() {
  return "\x1b[0m\x1b[?25h\x1b[?7h\x1b[25;1H\r\n";
}

// The leading 0 clears an earlier blink before the new colours apply. Example: 0x1E has the bright
// bit, so '9'; colour 6 maps to '3'; background 1 maps to '4'. The result is ESC[0;93;44m.
std::string TerminalRenderer::AttributeSgr(uint8_t attr) {
  std::string sgr = "\x1b[0;";
  sgr += (attr & 0x08) ? '9' : '3';
  sgr += kPcToAnsi[attr & 0x07];
  sgr += ";4";
  sgr += kPcToAnsi[(attr >> 4) & 0x07];
  if (attr & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void TerminalRenderer::Invalidate() {
  valid_ = false;
  attr_ = -1;
  row_ = column_ = -1;
  cursorVisible_ = -1;
}

void TerminalRenderer::MoveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  row_ = row;
  column_ = column;
}

void TerminalRenderer::DrawSpan(const LocalScreen& screen, int row, int first, int last,
                                std::string& out) {
  MoveTo(row, first, out);
  for (int column = first; column <= last; ++column) {
    const Cell& cell = screen.At(row, column);
    if (cell.attr != attr_) {
      out += AttributeSgr(cell.attr);
      attr_ = cell.attr;
    }
    out += Cp437ToUtf8(cell.ch);
    shown_[(row - 1) * LocalScreen::kColumns + (column - 1)] = cell;
  }
  // The last column leaves the terminal's cursor waiting at the edge: position unknown.
  column_ = last == LocalScreen::kColumns ? -1 : last + 1;
}

std::string TerminalRenderer::Render(LocalScreen& screen) {
  std::string out;
  for (int bells = screen.TakeBells(); bells > 0; --bells) out += '\a';

  std::string drawing;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    // While invalid, shown_ is stale, so every row and every cell counts as changed.
    if (valid_ && !screen.RowDirty(row)) continue;
    // Columns start at 1, so 0 means no change was found. Unchanged cells between the first and
    // last change are redrawn too: changes at columns 5 and 9 redraw columns 5 to 9 as one span.
    int first = 0, last = 0;
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      const bool changed = !valid_ || screen.At(row, column) !=
                                          shown_[(row - 1) * LocalScreen::kColumns + (column - 1)];
      if (changed) {
        if (first == 0) first = column;
        last = column;
      }
    }
    if (first != 0) DrawSpan(screen, row, first, last, drawing);
  }
  screen.ClearDirty();
  valid_ = true;

  const bool visible = screen.CursorVisible();
  // The cursor is hidden only when something is drawn; an unknown state (-1) is hidden as well.
  if (!drawing.empty() && cursorVisible_ != 0) {
    out += kHideCursor;  // no cursor flicker across the screen while drawing
    cursorVisible_ = 0;
  }
  out += drawing;
  // Drawing moved the real cursor, so it goes back to the screen's cursor; MoveTo writes nothing
  // when it is already there.
  if (visible) MoveTo(screen.CursorRow(), screen.CursorColumn(), out);
  if (cursorVisible_ != (visible ? 1 : 0)) {
    out += visible ? kShowCursor : kHideCursor;
    cursorVisible_ = visible ? 1 : 0;
  }
  return out;
}

}  // namespace mm
