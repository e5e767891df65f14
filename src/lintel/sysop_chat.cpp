/*
 * Runs sysop chat inside the PromptInput that read F10: local display is forced on and the
 * interrupted prompt saved, then chat lines are read until Escape. Setting ChatActive lets the
 * sysop key table end a line on Escape and refuse a second F10. The chat's elapsed minutes are
 * subtracted from TimeAdjustMinutes before the prompt is resumed.
 */
#include "lintel/sysop_chat.h"

#include <cstdio>
#include <string>

#include "call/minute_of_day.h"
#include "display/colour_print.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "lintel/interrupted_prompt.h"
#include "lintel/prompt_input.h"
#include "lintel/sysop_keys.h"

namespace mm {
namespace {

std::string ClockHourMinute(const ClockReading& now) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

// Minutes from `start` to `end`, both minutes of the day; a chat may run past midnight.
int MinutesBetween(int start, int end) {
  // Wraps by a day's minutes, so a chat from 23:50 (1430) to 00:05 (5) counts 15.
  int minutes = end - start;
  return minutes < 0 ? minutes + kMinutesPerDay : minutes;
}

void ReadChatLines(Door& door) {
  auto& state = door.state;
  for (;;) {
    door.console.Screen().SetCursor(state.CursorRow, state.CursorColumn);
    // Each PromptInput ends either at a line end, when the loop asks for another line, or on
    // Escape, which leaves kChatEscapeText here and ends the chat.
    if (state.InputResult == kChatEscapeText) return;
    // The cursor is set from the tracked row and column first, so each line continues where the
    // last echo left it.
    PromptInput(door, 0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
  }
}

}  // namespace

void SysopChat(Door& door) {
  auto& state = door.state;
  // Kept so a display the sysop had turned off is turned off again afterwards.
  const int keptDisplay = state.LocalDisplay;
  state.LocalDisplay = kYes;

  const InterruptedPrompt kept = SaveInterruptedPrompt(door);

  ClearScreen(door, 0);
  ClockReading now = door.clock.Now();
  ColourPrint(door, "Sysop CHAT active at " + ClockHourMinute(now), 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  const int startMinute = MinuteOfDay(now);

  state.ChatActive = 1;
  state.CursorRow = 3;
  state.CursorColumn = 1;
  ReadChatLines(door);

  // Clears the Escape marker before the interrupted prompt is resumed.
  state.InputResult.clear();
  NewLines(door, 2);
  now = door.clock.Now();
  ColourPrint(door, "Sysop CHAT ended at " + ClockHourMinute(now), 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  state.TimeAdjustMinutes =
      static_cast<int16_t>(state.TimeAdjustMinutes - MinutesBetween(startMinute, MinuteOfDay(now)));
  DrawStatusLine(door);

  state.ChatActive = 0;
  state.LocalDisplay = keptDisplay;
  // The chat drew on the local screen, so a display that was off is blanked again.
  if (keptDisplay == kNo) {
    LocalScreen& screen = door.console.Screen();
    screen.SetAttribute(0x07);
    screen.SetWindow(1, LocalScreen::kRows);
    screen.ClearWindow(0x07);
    door.console.Refresh();
  }
  PressEnter(door);

  ResumeInterruptedPrompt(door, kept);
}

}  // namespace mm
