/*
 * Saves the screen, the tracked cursor and the answer begun into an InterruptedPrompt, and puts
 * them back afterwards. The saved screen is redrawn first and the cursor restored before the empty
 * ColourPrint runs. The answer is restored last.
 */
#include "lintel/interrupted_prompt.h"

#include "display/colour_print.h"

namespace mm {

InterruptedPrompt SaveInterruptedPrompt(Door& door) {
  InterruptedPrompt kept;
  SCRSAVE(door, kept.screen, 0, 1);
  kept.row = door.state.CursorRow;
  kept.column = door.state.CursorColumn;
  kept.answer = door.state.InputResult;
  return kept;
}

void ResumeInterruptedPrompt(Door& door, const InterruptedPrompt& kept) {
  RedrawSavedScreen(door, kept.screen);
  door.state.CursorRow = kept.row;
  door.state.CursorColumn = kept.column;
  ColourPrint(door, "", 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  door.state.InputResult = kept.answer;
}

}  // namespace mm
