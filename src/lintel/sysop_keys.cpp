/*
 * Maps the code of a local key to a sysop action through a fixed table: ApplySysopKey runs the
 * first entry whose code equals LastKeyCode, and a code not listed does nothing. Actions change
 * the call record (time adjustment, security level, legend switches, the sysop-next flag), toggle
 * the local display, or start chat, the shell or the exit. ChatActive, set by SysopChat, decides
 * whether Escape ends a chat line and whether F10 may start a chat; SysopKeyEndsInput tells
 * PromptInput to return after such a line.
 */
#include "lintel/sysop_keys.h"

#include <array>
#include <string>

#include "display/status_line.h"
#include "lintel/exit.h"
#include "lintel/sysop_chat.h"
#include "lintel/sysop_shell.h"

namespace mm {
namespace {

constexpr uint8_t kStatusAttribute = 0x70;  // black on light grey
constexpr uint8_t kPlainAttribute = 0x07;   // light grey on black

// Any value other than kYes becomes kYes.
void FlipSwitch(int& value) { value = value == kYes ? kNo : kYes; }

// The legend is redrawn at once so the sysop sees the new mark.
void FlipLegendSwitch(Door& door, int DoorState::*field) {
  FlipSwitch(door.state.*field);
  door.state.StatusHelpShown = 0;
  ToggleStatusHelp(door);
}

void AdjustTime(Door& door, int minutes) {
  // Presses add up: Up twice gives -10, Down then adds 5 for -5.
  door.state.TimeAdjustMinutes = static_cast<int16_t>(door.state.TimeAdjustMinutes + minutes);
  DrawStatusLine(door);
}

void AdjustLevel(Door& door, int step) {
  door.state.SecurityLevel += step;
  DrawStatusLine(door);
}

// Only the PCBoard formats carry the flag back to the board.
void FlipSysopNextFlag(Door& door, const char* flag) {
  auto& state = door.state;
  if (state.DropFileKind == kDropPcboardSys || state.DropFileKind == kDropUsersSys) {
    // Alt-X with " " sets "X", again resets " "; Alt-N while "X" is set replaces it with "N".
    // Other drop file kinds leave the flag alone.
    state.SysopNextFlag = state.SysopNextFlag == flag ? " " : flag;
  }
  // Redrawn even when the flag was left unchanged.
  if (state.LocalDisplay == kYes) DrawStatusLine(door);
}

void PaintStatusRows(LocalScreen& screen) {
  // The bottom two rows are filled with blanks in the status colours.
  for (int row = LocalScreen::kRows - 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      screen.Put(row, column, Cell{' ', kStatusAttribute});
    }
  }
}

void ToggleLocalDisplay(Door& door) {
  LocalScreen& screen = door.console.Screen();
  screen.SetWindow(1, LocalScreen::kRows);
  // Turning on paints the status rows, then limits the window to rows 1 to 23 so output leaves
  // them alone; turning off clears the whole screen and hides the cursor.
  if (door.state.LocalDisplay == kNo) {
    door.state.LocalDisplay = kYes;
    PaintStatusRows(screen);
    screen.SetAttribute(kPlainAttribute);
    screen.SetWindow(1, 23);
    screen.SetCursor(1, 1);
    screen.SetCursorVisible(true);
    DrawStatusLine(door);
  } else {
    door.state.LocalDisplay = kNo;
    screen.SetAttribute(kPlainAttribute);
    screen.ClearWindow(kPlainAttribute);
    screen.SetCursor(1, 1);
    screen.SetCursorVisible(false);
  }
  door.console.Refresh();
}

void EndChatLine(Door& door) {
  // Outside chat Escape does nothing, so it ends no ordinary answer.
  if (door.state.ChatActive == 1) door.state.InputResult = kChatEscapeText;
}

void StartChat(Door& door) {
  // ReadChatLines runs PromptInput, which reads F10 again; this keeps chats from nesting.
  if (door.state.ChatActive == 0) SysopChat(door);
}

struct SysopKeyAction {
  int32_t code;
  void (*run)(Door&);
};

constexpr std::array kSysopKeys{
    SysopKeyAction{kKeyUp, [](Door& d) { AdjustTime(d, -5); }},
    SysopKeyAction{kKeyDown, [](Door& d) { AdjustTime(d, 5); }},
    SysopKeyAction{kKeyLeft, [](Door& d) { AdjustLevel(d, -1); }},
    SysopKeyAction{kKeyRight, [](Door& d) { AdjustLevel(d, 1); }},
    SysopKeyAction{kKeyEscape, EndChatLine},
    SysopKeyAction{kKeyHome, ToggleStatusHelp},
    SysopKeyAction{kKeyF3, [](Door& d) { FlipLegendSwitch(d, &DoorState::PrinterOn); }},
    SysopKeyAction{kKeyF4, [](Door& d) { FlipLegendSwitch(d, &DoorState::PageBell); }},
    SysopKeyAction{kKeyF5, SysopShell},
    SysopKeyAction{kKeyF7, [](Door& d) { FlipLegendSwitch(d, &DoorState::CallerAlarm); }},
    SysopKeyAction{kKeyF8, [](Door& d) { ExitDoor(d, "Y"); }},
    SysopKeyAction{kKeyF9, ToggleLocalDisplay},
    SysopKeyAction{kKeyF10, StartChat},
    SysopKeyAction{kKeyAltX, [](Door& d) { FlipSysopNextFlag(d, "X"); }},
    SysopKeyAction{kKeyAltN, [](Door& d) { FlipSysopNextFlag(d, "N"); }},
};

}  // namespace

void ApplySysopKey(Door& door) {
  for (const auto& key : kSysopKeys) {
    // LastKeyCode is first byte plus 256 times the second, so an extended key sent as 0 then 68
    // gives 17408, kKeyF10.
    if (key.code == door.state.LastKeyCode) {
      key.run(door);
      return;
    }
  }
}

bool SysopKeyEndsInput(const DoorState& state) {
  // Both checks are needed: outside chat the escape text is never set by Escape.
  return state.ChatActive == 1 && state.InputResult == kChatEscapeText;
}

}  // namespace mm
