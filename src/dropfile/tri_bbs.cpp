// TRIBBS.SYS: 18 lines, kept as written except where a line is a switch or a name.
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 73;
constexpr int16_t kWriteLocation = 9950;
constexpr int kLineCount = 18;

const LineMap& TriBbsMap() {
  using S = DoorState;
  static const LineMap map = {
      NumberLine(1, &S::UserRecordNumber),
      {2,
       [](S& s, const std::string& line, int16_t) {
         s.UserName = line;
         std::size_t blank = line.find(' ');
         // With no blank, FirstName keeps its earlier value instead of taking the whole name.
         // "JOHN SMITH" gives "JOHN".
         if (blank != std::string::npos) s.FirstName = line.substr(0, blank);
       },
       [](const S& s) { return s.UserName; }},
      TextLine(3, &S::Password),
      NumberLine(4, &S::SecurityLevel),
      {5, [](S& s, const std::string& line, int16_t) { s.ExpertMode = TrimBlanks(line); },
       [](const S& s) { return s.ExpertMode; }},
      {6,
       [](S& s, const std::string& line, int16_t) {
         // Lines are kept untrimmed on read, so the blanks are stripped here before the switch is
         // tested.
         s.AnsiCapable = SwitchFromYes(TrimBlanks(line));
       },
       [](const S& s) { return YesNoText(s.AnsiCapable); }},
      NumberLine(7, &S::TimeLeftMinutes, &S::TimeLeftNow),
      TextLine(8, &S::HomePhone),
      TextLine(9, &S::City),
      TextLine(10, &S::BirthDate),
      NumberLine(11, &S::NodeNumber),
      NumberLine(12, &S::ComPort),
      {13,
       [](S& s, const std::string& line, int16_t) {
         s.BaudRate = line == "0" ? std::string("LOCAL") : line;
       },
       [](const S& s) { return s.BaudRate == "LOCAL" ? std::string("0") : s.BaudRate; }},
      {14,
       [](S& s, const std::string& line, int16_t) { s.DteRate = line == "0" ? s.BaudRate : line; },
       [](const S& s) { return s.DteRate == "LOCAL" ? std::string("0") : s.DteRate; }},
      TextLine(15, &S::TriBbsLine15),
      {16,
       [](S& s, const std::string& line, int16_t) {
         s.ErrorCorrecting = SwitchFromYes(TrimBlanks(line));
       },
       [](const S& s) { return YesNoText(s.ErrorCorrecting); }},
      TextLine(17, &S::DropBbsName),
      {18,
       [](S& s, const std::string& line, int16_t) {
         // Splits at the first blank only: "JANE VAN DYKE" gives first name "JANE" and last name
         // "VAN DYKE". A one-word name leaves both parts as they were.
         s.SysopName = TrimBlanks(line);
         std::size_t blank = s.SysopName.find(' ');
         if (blank != std::string::npos) {
           s.SysopFirstName = s.SysopName.substr(0, blank);
           s.SysopLastName = s.SysopName.substr(blank + 1);
         }
       },
       [](const S& s) { return s.SysopName; }},
  };
  return map;
}

}  // namespace

void ReadTriBbs(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropTriBbs;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kAsWritten, kReadLocation);
  ApplyLineMap(TriBbsMap(), s, lines, kReadLocation);
  // These are set after the map is applied, so nothing in the file can change them; the map has no
  // line for the last-on date, so a fixed text is used.
  s.LocalDisplay = kYes;
  LogonFromClock(s, door.clock.Now());
  s.TimesOn = 1;
  s.LastDateOn = "01-01-80";
}

void WriteTriBbs(Door& door) {
  // All 18 lines are always written, including the ones whose parts were split on read.
  WriteDropLines(door, door.state.DropFilePath, RenderLineMap(TriBbsMap(), door.state, kLineCount),
                 kWriteLocation);
}

}  // namespace mm
