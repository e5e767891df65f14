/*
 * Clears the screen and erases to the end of a line, on the caller's line and on the local
 * console, keeping the door's tracked cursor in step. Both build their ANSI text with colour 15 on
 * the chosen background. The caller gets that text only when LocalMode is 0, and the local console
 * only when LocalDisplay is on.
 */
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"
#include "display/status_line.h"

namespace mm {

namespace {

constexpr char kFormFeed = 12;

std::string WhiteOn(Door& door, int background) {
  std::string foregroundPiece, backgroundPiece;
  ColourSequence(door, 15, background, foregroundPiece, backgroundPiece);
  return foregroundPiece + backgroundPiece;
}

// Backgrounds 8 to 31 fold into 0 to 7 (12 gives 4), anything above 31 becomes 0, and lower values
// pass through unchanged.
int BackgroundInRange(int background) {
  if (background > 31) return 0;
  if (background >= 8) return background % 8;
  return background;
}

}  // namespace

void ClearScreen(Door& door, int& background) {
  DoorState& state = door.state;
  // The tracked cursor is reset first, whatever is actually sent afterwards.
  state.CursorRow = 1;
  state.CursorColumn = 1;
  background = BackgroundInRange(background);
  const std::string clear = WhiteOn(door, background) + kEscape + "[2J";

  if (state.LocalMode == 0) {
    // A caller without ANSI is sent a form feed instead.
    door.line.SendString(state.AnsiCapable == kYes ? clear : std::string(1, kFormFeed));
  }
  if (state.LocalDisplay == kYes) {
    LocalScreen& screen = door.console.Screen();
    screen.SetCursor(1, 1);
    if (state.AnsiCapable == kYes) {
      door.console.Write(clear + kLineEnd);
    } else {
      // Without ANSI the local window is cleared directly with the same colours.
      screen.ClearWindow(static_cast<uint8_t>(MakeAttribute(15, background)));
      door.console.Refresh();
    }
    // The status line is drawn again after every local clear.
    DrawStatusLine(door);
  }
}

// For a background that is constant; the folded value is worked on a copy and thrown away.
void ClearScreen(Door& door, const int& background) {
  int copy = background;
  ClearScreen(door, copy);
}

void CLREOL(Door& door, int row, int column, int background) {
  // Positions outside 23 rows or 80 columns do nothing.
  if (row < 1 || row > 23 || column < 1 || column > 80) return;
  DoorState& state = door.state;
  const std::string erase = WhiteOn(door, background) + kEscape + "[0K";

  if (state.LocalDisplay == kYes) {
    // No line end after the erase: on the last row of the window it would scroll the
    // sysop's copy away from what the caller sees.
    door.console.Screen().SetCursor(row, column);
    door.console.Write(erase);
  }
  if (state.LocalMode == 0) {
    // An empty ColourPrint at the row and column first moves the caller's cursor there. The one
    // after the erase puts the caller back at the tracked position, and the local cursor follows
    // it.
    ColourPrint(door, std::string_view(), 0, 0, 0, 0, row, column, 0, 0, 0, 0);
    door.line.SendString(erase);
  }
  ColourPrint(door, std::string_view(), 0, 0, 0, 0, state.CursorRow, state.CursorColumn, 0, 0, 0,
              0);
  door.console.Screen().SetCursor(state.CursorRow, state.CursorColumn);
}

}  // namespace mm
