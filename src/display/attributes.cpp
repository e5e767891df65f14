#include "display/screen.h"

namespace mm {

// Foregrounds 16 to 31 stand for colour (value - 16) blinking, as the PC's own COLOR does.
int MakeAttribute(int foreground, int background) {
  return ((foreground & 16) * 8) | ((background & 15) * 16) | (foreground & 15);
}

void SplitAttribute(int& foreground, int& background, int attribute) {
  foreground = (attribute & 15) + ((attribute & 128) != 0 ? 16 : 0);
  background = (attribute >> 4) & 7;
}

void LocalBackspace(Door& door, int& row, int& column) {
  LocalScreen& screen = door.console.Screen();
  row = screen.CursorRow();
  column = screen.CursorColumn();
  if (column > 1) {
    --column;
  } else if (row > 1) {
    --row;
    column = LocalScreen::kColumns;
  }
  Cell erased = screen.At(row, column);
  erased.ch = ' ';
  screen.Put(row, column, erased);
  // The blank is written the way the BIOS teletype does, which moves the cursor on again.
  if (column < LocalScreen::kColumns) {
    screen.SetCursor(row, column + 1);
  } else if (row < LocalScreen::kRows) {
    screen.SetCursor(row + 1, 1);
  }
  door.console.Refresh();
}

}  // namespace mm
