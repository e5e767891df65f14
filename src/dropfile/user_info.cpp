// USERINFO.DAT: 19 lines, read after the DOOR.SYS beside it, whose values it replaces.
#include "call/minute_of_day.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 75;
constexpr int16_t kWriteLocation = 9923;
constexpr int kLineCount = 19;

const LineMap& UserInfoMap() {
  using S = DoorState;
  static const LineMap map = {
      TextLine(1, &S::UserName),
      TextLine(2, &S::BaudRate),
      TextLine(3, &S::CallInfoLine27),
      TextLine(4, &S::AnsiNgText),
      YesNoLine(5, &S::ErrorCorrecting),
      {6,
       [](S& s, const std::string& line, int16_t) {
         s.CallInfoLine11 = line;
         // Only the first five characters are the clock: a line starting "14:05" gives LogonTime
         // "14:05", and LogonMinute is computed from that text.
         s.LogonTime = TrimBlanks(LeftText(line, 5));
         s.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(s.LogonTime));
       },
       [](const S& s) { return s.CallInfoLine11; }},
      TextLine(7, &S::CallInfoLine10),
      NumberLine(8, &S::TimeLeftMinutes, &S::TimeLeftNow),
      TextLine(9, &S::UserInfoLine9),
      NumberLine(10, &S::LastConference),
      NumberLine(11, &S::UserInfoLine11),
      TextLine(12, &S::UserInfoLine12),
      NumberLine(13, &S::UserInfoLine13),
      TextLine(14, &S::CallInfoLine36),
      TextLine(15, &S::AliasName),
      TextLine(16, &S::UserInfoLine16),
      NumberLine(17, &S::UserInfoLine17),
      NumberLine(18, &S::UserInfoLine18),
      {19, [](S& s, const std::string& line, int16_t) { s.LastFileScanDate = line; },
       [](const S& s) { return TrimBlanks(s.LastFileScanDate); }},
  };
  return map;
}

}  // namespace

// Unlike the other readers, this sets no clock values or defaults, so every field without a line
// here keeps the value the earlier read gave it.
void ReadUserInfo(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropUserInfo;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(UserInfoMap(), s, lines, kReadLocation);
}

void WriteUserInfo(Door& door) {
  // All 19 lines are always written.
  WriteDropLines(door, door.state.DropFilePath,
                 RenderLineMap(UserInfoMap(), door.state, kLineCount), kWriteLocation);
}

}  // namespace mm
