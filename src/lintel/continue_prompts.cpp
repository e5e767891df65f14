// The two small waits built on PromptInput: "press Enter" and "Enter or E to exit".
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"

namespace mm {

namespace {

// The row both public prompts use when no row is given.
constexpr int kPromptRow = 23;

struct SavedCursor {
  int16_t row, column;
};

// The tracked cursor is saved before the row is cleared, so that the caller's place can be
// restored once the prompt is erased.
SavedCursor ClearPromptRowKeepingCursor(Door& door, int row) {
  SavedCursor saved{door.state.CursorRow, door.state.CursorColumn};
  CLREOL(door, row, 1, 0);
  return saved;
}

void ClearPromptRowAndRestore(Door& door, SavedCursor saved, int row) {
  CLREOL(door, row, 1, 0);
  door.state.CursorRow = saved.row;
  door.state.CursorColumn = saved.column;
}

}  // namespace

void PressEnter(Door& door) { PressEnterAt(door, kPromptRow); }

void PagePrompt(Door& door) { PagePromptAt(door, kPromptRow); }

void PressEnterAt(Door& door, int promptRow) {
  DoorState& s = door.state;
  // When the cursor already sits on the prompt row, a new line moves it off first, so the prompt
  // does not overwrite that row's text.
  if (s.CursorRow == promptRow) NewLines(door, 1);
  bool ansi = s.AnsiCapable == kYes;
  SavedCursor saved{};
  if (ansi) {
    saved = ClearPromptRowKeepingCursor(door, promptRow);
    ColourPrint(door, std::string_view(" Press (%}ENTER}) to Continue "), 12, 0, 0, 0, promptRow,
                1, 0, 1, 0, 1);
  } else {
    // Without ANSI the prompt cannot be placed, so it goes on the next line, behind 27 blanks.
    if (s.CursorRow < promptRow) NewLines(door, 1);
    ColourPrint(door, std::string_view(std::string(27, ' ') + " Press (ENTER) to Continue "), 15, 0,
                0, 0, 0, 0, 0, 0, 0, 0);
  }
  // After Enter, the input's Finish clears this flag instead of starting a new line.
  s.SuppressNextNewline = 1;
  PromptInput(door, 80, 0, 0, 0, 0, "", 11, 0, 0, 0, 0);
  if (ansi) ClearPromptRowAndRestore(door, saved, promptRow);
}

void PagePromptAt(Door& door, int promptRow) {
  DoorState& s = door.state;
  // Unlike PressEnterAt, this clears the row before the cursor is saved, and it saves the cursor
  // in both the ANSI and plain cases.
  if (s.CursorRow == promptRow) {
    NewLines(door, 1);
  } else {
    CLREOL(door, promptRow, 1, 0);
  }
  bool ansi = s.AnsiCapable == kYes;
  SavedCursor saved{s.CursorRow, s.CursorColumn};
  if (ansi) {
    ColourPrint(door, std::string_view(" Press (%}ENTER}) to Continue or (%}E}) to Exit "), 12, 0,
                0, 0, promptRow, 1, 0, 1, 0, 1);
  } else {
    if (s.CursorRow < promptRow) NewLines(door, 1);
    ColourPrint(door,
                std::string_view(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit"),
                15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  }
  s.SuppressNextNewline = 1;
  PromptInput(door, 1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (ansi) ClearPromptRowAndRestore(door, saved, promptRow);
}

}  // namespace mm
