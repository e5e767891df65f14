/*
 * Draws the sysop's two status rows straight into the local screen's cells and keeps the call's
 * time fields current. Each drawing runs BeginStatusArea, which blanks rows 24 and 25, then one
 * page (either the call details or the key legend), then EndStatusArea, which restores the window,
 * colour and cursor for the door's own output. DrawStatusLine runs UpdateTimeAccounting before it
 * checks the local display, so the time fields are refreshed even when nothing is drawn.
 * StatusHelpShown records which page is up, and ToggleStatusHelp flips it.
 */
#include "display/status_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "call/minute_of_day.h"
#include "display/number_format.h"

namespace mm {

namespace {

constexpr int kFirstStatusRow = 24;
constexpr int kSecondStatusRow = 25;
constexpr int kLastDoorRow = 23;
constexpr uint8_t kStatusColours = 0x70;  // black on light grey
constexpr uint8_t kNodeColours = 0x4E;    // yellow on red
constexpr uint8_t kFlagColours = 0xF0;    // blinking black on light grey
constexpr uint8_t kDoorColours = 0x0F;    // white on black
constexpr char kUpArrow = 24, kDownArrow = 25, kRightArrow = 26, kLeftArrow = 27;

// Writes straight into the cells (rows 24 and 25 are outside every text window the door
// prints through); returns the next free column. Text past column 80 is cut off.
int PutText(LocalScreen& screen, int row, int column, const std::string& text, uint8_t colours) {
  // Each character fills one cell, so the returned column is the start column plus the text
  // length: "ab" written at column 5 returns 7.
  for (char c : text) {
    screen.Put(row, column, Cell{static_cast<uint8_t>(c), colours});
    ++column;
  }
  return column;
}

// Both rows are refilled with blanks in status colours first, so a page with shorter text never
// leaves pieces of the previous page behind.
void BeginStatusArea(LocalScreen& screen) {
  screen.SetCursorVisible(false);
  screen.SetWindow(1, LocalScreen::kRows);
  for (int row : {kFirstStatusRow, kSecondStatusRow}) {
    PutText(screen, row, 1, std::string(LocalScreen::kColumns, ' '), kStatusColours);
  }
}

void EndStatusArea(Door& door) {
  LocalScreen& screen = door.console.Screen();
  screen.SetWindow(1, kLastDoorRow);
  screen.SetAttribute(kDoorColours);
  // The cursor goes back to the position the door tracks, not to where the status drawing stopped.
  screen.SetCursor(door.state.CursorRow, door.state.CursorColumn);
  screen.SetCursorVisible(true);
  door.console.Refresh();
}

int PutNodeNumber(Door& door) {
  std::string node = std::to_string(door.state.NodeNumber);
  // A one-digit node gets a trailing blank, so the next text starts at column 3 for nodes 1 to 99:
  // node 7 gives "7 " and returns 3, and node 12 gives "12" and also returns 3.
  if (node.size() == 1) node += ' ';
  return PutText(door.console.Screen(), kFirstStatusRow, 1, node, kNodeColours);
}

// Only the PCBOARD.SYS and USERS.SYS kinds get the sysop-next flag in column 74 and the legend
// that lists ALT-N and ALT-X.
bool PcboardKind(const DoorState& state) {
  return state.DropFileKind == kDropPcboardSys || state.DropFileKind == kDropUsersSys;
}

// Minutes end in column 73 whatever their width.
void PutMinutes(LocalScreen& screen, int row, int minutes) {
  // Up to 999 minutes take three columns from 71, and 1000 or more take four from 70, so column 74
  // stays free for the flag.
  if (minutes <= 999) {
    PutText(screen, row, 71, FormatUsing(minutes, 3, false), kStatusColours);
  } else {
    PutText(screen, row, 70, FormatUsing(minutes, 4, false), kStatusColours);
  }
}

std::string TimesOnText(int timesOn) {
  if (timesOn > 9999) return FormatUsing(timesOn, 6, true);
  if (timesOn >= 1000) return FormatUsing(timesOn, 5, true);
  if (timesOn >= 100) return FormatUsing(timesOn, 3, false);
  if (timesOn >= 10) return FormatUsing(timesOn, 2, false);
  return PrintedNumber(timesOn) + " ";
}

std::string ClockText(const ClockReading& now) {
  char text[8];
  // Each field is taken modulo 100, so the text is at most five characters and fits the eight-byte
  // buffer with its terminator; 14 and 5 give "14:05".
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

void DrawNormalPage(Door& door, const ClockReading& now) {
  const DoorState& state = door.state;
  LocalScreen& screen = door.console.Screen();

  int column = PutNodeNumber(door);
  std::string line = "(" + state.BaudRate;
  // The E after the speed appears only on a remote call that has error correction; a local call
  // never shows it.
  if (state.LocalMode == 0 && state.ErrorCorrecting != 0) line += "E";
  line += ") " + state.UserName;
  column = PutText(screen, kFirstStatusRow, column, line, kStatusColours);

  const std::string title = state.ProgramName + state.ProgramVersion;
  // The title is centred over 79 columns, so a 21-character title starts at (79-21)/2 = 29. If the
  // node, speed and name already reach that column, the title starts two columns after them
  // instead.
  int titleColumn = (79 - static_cast<int>(title.size())) / 2;
  if (column > titleColumn) titleColumn = column + 2;
  PutText(screen, kFirstStatusRow, titleColumn, title, kStatusColours);

  PutMinutes(screen, kFirstStatusRow, state.MinutesUsed);
  if (PcboardKind(state)) PutText(screen, kFirstStatusRow, 74, state.SysopNextFlag, kFlagColours);
  // Only the first five characters of the logon time are shown, in columns 75 to 79.
  PutText(screen, kFirstStatusRow, 75, state.LogonTime.substr(0, 5), kStatusColours);

  PutText(screen, kSecondStatusRow, 1, state.AnsiCapable == kYes ? "G" : "A", kStatusColours);
  PutText(screen, kSecondStatusRow, 3, "(" + state.LastDateOn + ") ", kStatusColours);
  PutText(screen, kSecondStatusRow, 15, "Sec(0)=" + std::to_string(state.SecurityLevel),
          kStatusColours);
  PutText(screen, kSecondStatusRow, 27,
          "Times On=" + TimesOnText(state.TimesOn) + "  Up:Dn=" + std::to_string(state.Uploads) +
              ":" + std::to_string(state.Downloads),
          kStatusColours);
  PutText(screen, kSecondStatusRow, 60, "HOME=Help", kStatusColours);
  // Row 25 shows the recomputed time left in the same columns that row 24 uses for minutes used.
  PutMinutes(screen, kSecondStatusRow, state.TimeLeftNow);
  PutText(screen, kSecondStatusRow, 75, ClockText(now), kStatusColours);
}

// Characters 24 to 27 are the arrow glyphs of the PC character set and name the arrow keys.
std::string LegendFirstRow(const DoorState& state) {
  if (PcboardKind(state)) {
    return std::string("ALT-N = NEXT   ALT-X = DOS    ") + kUpArrow + " = Time+   " + kDownArrow +
           " = Time-   " + kRightArrow + " = Level+   " + kLeftArrow + " = Level-";
  }
  return std::string(" ") + kUpArrow + " = Add Time     " + kDownArrow + " = Subtract Time     " +
         kRightArrow + " = Add Level     " + kLeftArrow + " = Subtract Level ";
}

void DrawLegend(Door& door) {
  const DoorState& state = door.state;
  LocalScreen& screen = door.console.Screen();
  int column = PutNodeNumber(door);
  PutText(screen, kFirstStatusRow, column, LegendFirstRow(state), kStatusColours);
  PutText(screen, kSecondStatusRow, 1,
          "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
          kStatusColours);
  struct Toggle {
    int column;
    int value;
  };
  // Columns 12, 24 and 47 are the blanks inside the three brackets of the row just written, so
  // each toggle shows Y or N between its own brackets.
  for (const Toggle& toggle :
       {Toggle{12, state.PrinterOn}, Toggle{24, state.PageBell}, Toggle{47, state.CallerAlarm}}) {
    PutText(screen, kSecondStatusRow, toggle.column, toggle.value == kYes ? "Y" : "N",
            kStatusColours);
  }
}

}  // namespace

void UpdateTimeAccounting(Door& door) {
  DoorState& state = door.state;
  const int minute = MinuteOfDay(door.clock.Now());
  int now = minute;
  // A clock minute below the door's start minute means midnight has passed, so 1440 minutes are
  // added: a start of 1430 and a reading of 10 give 1450 - 1430 = 20 minutes in the door.
  if (now < state.DoorStartMinute) now += 1440;
  state.MinutesInDoor = static_cast<int16_t>(now - state.DoorStartMinute);
  const int used = MinutesSinceLogon(minute, state.LogonMinute);
  state.MinutesUsed = static_cast<int16_t>(used);
  // Time left is the drop file's allowance less TimeAdjustMinutes and the minutes in the door,
  // clamped to 0..INT16_MAX: 60 - 0 - 20 gives 40, and 60 - 0 - 75 gives 0 rather than -15.
  int left = state.TimeLeftMinutes - state.TimeAdjustMinutes - state.MinutesInDoor;
  state.TimeLeftNow = static_cast<int16_t>(std::clamp(left, 0, int{INT16_MAX}));
}

void DrawStatusLine(Door& door) {
  UpdateTimeAccounting(door);
  if (door.state.LocalDisplay != kYes) return;
  BeginStatusArea(door.console.Screen());
  // Drawing the normal page clears the legend flag, so the next toggle shows the legend again.
  door.state.StatusHelpShown = 0;
  DrawNormalPage(door, door.clock.Now());
  EndStatusArea(door);
}

void ToggleStatusHelp(Door& door) {
  DoorState& state = door.state;
  if (state.StatusHelpShown != 0) {
    state.StatusHelpShown = 0;
    if (state.LocalDisplay == kYes) DrawStatusLine(door);
    return;
  }
  // The flag is set even when the local display is off, so the recorded page still alternates with
  // each toggle.
  state.StatusHelpShown = 1;
  if (state.LocalDisplay != kYes) return;
  BeginStatusArea(door.console.Screen());
  DrawLegend(door);
  EndStatusArea(door);
}

}  // namespace mm
