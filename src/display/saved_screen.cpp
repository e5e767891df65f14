/*
 * Saves the local screen's cells and cursor, and redraws a saved screen for both the caller and
 * the sysop. RedrawSavedScreen walks the first 23 rows and groups cells of equal colours into
 * runs. Each run goes through ColourPrint with markup off, and ColourPrint's tracked cursor places
 * each run after the previous one. Afterwards the local screen is overwritten cell by cell from
 * the saved copy.
 */
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"

namespace mm {

namespace {

struct CellColours {
  int foreground = 0, background = 0, blink = 0;
  bool operator==(const CellColours&) const = default;
};

// A foreground above 15 from SplitAttribute is read as blink plus a foreground 16 lower, so 20
// gives blink with foreground 4.
CellColours ColoursOf(uint8_t attribute) {
  CellColours colours;
  SplitAttribute(colours.foreground, colours.background, attribute);
  if (colours.foreground > 15) {
    colours.blink = 1;
    colours.foreground -= 16;
  }
  return colours;
}

// useCodes 0 keeps delimiters such as "~" in saved text from being read as markup. Row and column
// 0 continue at the tracked cursor.
void PrintRun(Door& door, const std::string& run, const CellColours& colours, int newLine) {
  ColourPrint(door, std::string_view(run), colours.foreground, colours.background, colours.blink, 0,
              0, 0, newLine, 0, 0, 0);
}

constexpr int kCallerRows = 23;

}  // namespace

// page and fast are ignored; the whole cell array is copied as it stands.
void SCRSAVE(Door& door, SavedScreen& saved, int /*page*/, int /*fast*/) {
  const LocalScreen& screen = door.console.Screen();
  saved.cells = screen.AllCells();
  saved.cursorRow = screen.CursorRow();
  saved.cursorColumn = screen.CursorColumn();
  saved.attribute = screen.Attribute();
}

void RedrawSavedScreen(Door& door, const SavedScreen& saved) {
  ClearScreen(door, 0);

  CellColours previous;
  SplitAttribute(previous.foreground, previous.background, saved.cells[0].attr);
  std::string run;
  const int cellCount = kCallerRows * LocalScreen::kColumns;
  for (int index = 0; index < cellCount; ++index) {
    const Cell& cell = saved.cells[static_cast<std::size_t>(index)];
    const CellColours current = ColoursOf(cell.attr);
    // A colour change flushes the pending run in its old colours and prints the changed cell alone
    // in its new colours, so later cells of that colour start a fresh run.
    if (current == previous) {
      run += static_cast<char>(cell.ch);
    } else {
      PrintRun(door, run, previous, 0);
      PrintRun(door, std::string(1, static_cast<char>(cell.ch)), current, 0);
      run.clear();
    }
    previous = current;
    // At the end of each full row the run is flushed with a line end, except on row 23, so the
    // caller's screen does not scroll.
    if ((index + 1) % LocalScreen::kColumns == 0) {
      const bool lastRow = index + 1 == cellCount;
      PrintRun(door, run, current, lastRow ? 0 : 1);
      run.clear();
    }
  }
  // A full row moves the local cursor on by itself, so the line ends above scrolled the
  // sysop's copy; put the saved cells back exactly.
  if (door.state.LocalDisplay == kYes) {
    LocalScreen& screen = door.console.Screen();
    for (int row = 1; row <= kCallerRows; ++row) {
      for (int column = 1; column <= LocalScreen::kColumns; ++column) {
        screen.Put(row, column,
                   saved.cells[static_cast<std::size_t>((row - 1) * LocalScreen::kColumns +
                                                        column - 1)]);
      }
    }
    // Pushes the repainted cells to the console.
    door.console.Refresh();
  }
}

}  // namespace mm
