// SFDOORS.DAT: 33 lines.
#include <cmath>

#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

// These tag the read and the write steps in the errors that the helpers throw.
constexpr int16_t kReadLocation = 120;
constexpr int16_t kWriteLocation = 9922;
constexpr int kLineCount = 33;

// Logon second of the day as hours ":" minutes without leading zeros (32700 -> "9:5").
std::string ShortClockText(int32_t secondOfDay) {
  return std::to_string(secondOfDay / 3600) + ":" + std::to_string(secondOfDay % 3600 / 60);
}

// Line 16 is written back as 60 times the kept value; kept in whole minutes, so a line
// holding whole minutes in seconds comes back exactly as it was.
int32_t MinutesFromSeconds(int32_t seconds) {
  // nearbyint uses the current rounding mode. Under the default mode, 90 seconds is 1.5 and
  // becomes 2 minutes, so it is written back as 120.
  return static_cast<int32_t>(std::nearbyint(seconds / 60.0));
}

// Built once, on first use, as a function-local static. ReadSfDoors and WriteSfDoors both use it,
// so parsing and writing go through the same table. Each entry pairs a parser with a renderer for
// one numbered line.
const LineMap& SfDoorsMap() {
  using S = DoorState;
  static const LineMap map = {
      NumberLine(1, &S::UserRecordNumber),
      TextLine(2, &S::UserName),
      TextLine(3, &S::Password),
      TextLine(4, &S::FirstName),
      {5,
       [](S& s, const std::string& line, int16_t) {
         // The renderer turns LOCAL back into "0", so a line "0" is read as LOCAL and written
         // again as "0".
         s.BaudRate = LeadingDecimal(line) == 0 ? std::string("LOCAL") : line;
       },
       [](const S& s) { return s.BaudRate == "LOCAL" ? std::string("0") : s.BaudRate; }},
      NumberLine(6, &S::ComPort),
      NumberLine(7, &S::TimeLeftMinutes, &S::TimeLeftNow),
      NumberLine(8, &S::SfDoorsLine8),
      TextLine(9, &S::SfDoorsLine9),
      {10,
       [](S& s, const std::string& line, int16_t) {
         s.SfDoorsAnsiText = line;
         // Only a true switch sets the two capability flags; a false one leaves them as they were.
         // The raw text is kept so that writing reproduces the line.
         if (SwitchFromTrue(line)) {
           s.AnsiCapable = kYes;
           s.ColourCapable = kYes;
         }
       },
       [](const S& s) { return s.SfDoorsAnsiText; }},
      NumberLine(11, &S::SecurityLevel),
      NumberLine(12, &S::Uploads),
      NumberLine(13, &S::Downloads),
      NumberLine(14, &S::MinutesAllowed),
      {15,
       [](S& s, const std::string& line, int16_t location) {
         s.LogonSecond = ReadNumber<int32_t>(line, location);
         // The clock text is derived from the same number, so LogonSecond and LogonTime match:
         // 32700 gives "9:5".
         s.LogonTime = ShortClockText(s.LogonSecond);
       },
       [](const S& s) { return NumberText(s.LogonSecond); }},
      {16,
       [](S& s, const std::string& line, int16_t location) {
         // The renderer multiplies in int64_t, so 60 times a large minute count does not overflow
         // int32_t.
         s.SfDoorsLine16 = MinutesFromSeconds(ReadNumber<int32_t>(line, location));
       },
       [](const S& s) { return NumberText(int64_t{60} * s.SfDoorsLine16); }},
      TextLine(17, &S::SfDoorsLine17),
      TextLine(18, &S::SfDoorsLine18),
      TextLine(19, &S::SfDoorsLine19),
      TextLine(20, &S::SfDoorsLine20),
      {21, [](S& s, const std::string& line, int16_t) { s.ErrorCorrecting = SwitchFromTrue(line); },
       [](const S& s) { return TrueFalseText(s.ErrorCorrecting); }},
      TextLine(22, &S::SfDoorsLine22),
      TextLine(23, &S::SfDoorsLine23),
      NumberLine(24, &S::NodeNumber),
      NumberLine(25, &S::SfDoorsLine25),
      NumberLine(26, &S::FilesDownloadedToday),
      NumberLine(27, &S::MaxDailyDownloadK),
      NumberLine(28, &S::DailyDownloadK),
      NumberLine(29, &S::TotalUploadK),
      NumberLine(30, &S::TotalDownloadK),
      TextLine(31, &S::HomePhone),
      TextLine(32, &S::City),
      WhenNotEmpty(TextLine(33, &S::DorInfoLine13)),
  };
  return map;
}

}  // namespace

void ReadSfDoors(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropSfDoors;
  // One clock reading feeds both the date and the logon, so both come from the same instant.
  ClockReading now = door.clock.Now();
  s.LocalDisplay = kYes;
  s.LastDateOn = ClockDateText(now);
  LogonFromClock(s, now);  // line 15 replaces the time; the minute stays the door's start
  // These fields have no line in the map, so the values set here survive ApplyLineMap.
  s.TimesOn = 1;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(SfDoorsMap(), s, lines, kReadLocation);
}

void WriteSfDoors(Door& door) {
  const DoorState& s = door.state;
  // An empty DorInfoLine13 drops the last line, so 32 lines are written instead of 33.
  int count = s.DorInfoLine13.empty() ? kLineCount - 1 : kLineCount;
  WriteDropLines(door, s.DropFilePath, RenderLineMap(SfDoorsMap(), s, count), kWriteLocation);
}

}  // namespace mm
