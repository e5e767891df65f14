// DORINFOx.DEF: 13 lines; the node number is the x of the file name.
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 40;
constexpr int16_t kWriteLocation = 9920;
constexpr int kLineCount = 13;
// The node is the eighth of the file name's last twelve characters: a path ending in
// "DORINFO3.DEF" gives '3'.
constexpr std::size_t kNameLength = 12;  // "DORINFOx.DEF"
constexpr std::size_t kNodeCharacter = 8;

const LineMap& DorInfoMap() {
  using S = DoorState;
  static const LineMap map = {
      {1, [](S& s, const std::string& line, int16_t) { s.DropBbsName = line; },
       [](const S& s) { return TrimBlanks(s.DropBbsName); }},
      TextLine(2, &S::DorInfoSysopFirst),
      TextLine(3, &S::DorInfoSysopLast),
      {4, [](S& s, const std::string& line, int16_t) { s.ComPortText = line; },
       [](const S& s) { return s.LocalMode ? std::string("COM0") : s.ComPortText; }},
      {5,
       [](S& s, const std::string& line, int16_t) {
         s.DorInfoLine5 = line;
         // The speed is the text before the first blank, so "2400 BAUD,N,8,1" gives "2400". A line
         // without a blank leaves the speed unchanged.
         std::size_t blank = line.find(' ');
         if (blank != std::string::npos) s.BaudRate = line.substr(0, blank);
       },
       [](const S& s) { return s.DorInfoLine5; }},
      TextLine(6, &S::RecordLocking),
      TextLine(7, &S::FirstName),
      TextLine(8, &S::LastName),
      TextLine(9, &S::City),
      {10,
       [](S& s, const std::string& line, int16_t) {
         s.GraphicsText = line;
         // Any text other than "0" counts as colour.
         s.ColourCapable = line == "0" ? kNo : kYes;
       },
       [](const S& s) { return s.GraphicsText; }},
      {11,
       [](S& s, const std::string& line, int16_t location) {
         s.SecurityLevel = ReadNumber<int32_t>(line, location);
       },
       [](const S& s) { return SignedNumberText(s.SecurityLevel); }},
      {12,
       [](S& s, const std::string& line, int16_t location) {
         s.TimeLeftMinutes = ReadNumber<int16_t>(line, location);
       },
       [](const S& s) { return SignedNumberText(s.TimeLeftNow); }},
      TextLine(13, &S::DorInfoLine13),
  };
  return map;
}

int16_t NodeFromFileName(const std::string& path, int16_t location) {
  std::string name = RightText(path, kNameLength);
  int16_t node = ReadNumber<int16_t>(MidText(name, kNodeCharacter, 1), location);
  // A zero or negative digit becomes node 1.
  return node <= 0 ? int16_t{1} : node;
}

}  // namespace

void ReadDorInfo(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropDorInfo;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(DorInfoMap(), s, lines, kReadLocation);
  // A bad port overrides the speed of line 5; a good one makes the call remote.
  s.LocalMode = 0;
  ApplyPortText(s, s.ComPortText, kReadLocation);
  s.UserName = s.FirstName + " " + s.LastName;
  s.NodeNumber = NodeFromFileName(s.DropFilePath, kReadLocation);
  s.LocalDisplay = kYes;
  s.DteRate = s.BaudRate;
  LogonFromClock(s, door.clock.Now());
  // Times on and last date on are set to fixed values, because the file has no lines for them.
  s.TimesOn = 1;
  s.LastDateOn = "01-01-80";
}

void WriteDorInfo(Door& door) {
  const DoorState& s = door.state;
  int count = s.DorInfoLine13.empty() ? kLineCount - 1 : kLineCount;
  WriteDropLines(door, s.DropFilePath, RenderLineMap(DorInfoMap(), s, count), kWriteLocation);
}

}  // namespace mm
