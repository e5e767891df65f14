// DOOR32.SYS: 11 lines from boards that hand over a socket or a serial descriptor; read only.
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 32;
constexpr int kLineCount = 11;
constexpr int kCommLocal = 0;
constexpr int kCommTelnet = 2;
constexpr const char* kDefaultSpeed = "38400";

const LineMap& Door32Map() {
  using S = DoorState;
  static const LineMap map = {
      {1,
       [](S& s, const std::string& line, int16_t location) {
         s.Door32CommType = ReadNumber<int16_t>(line, location);
       },
       nullptr},
      {2,
       [](S& s, const std::string& line, int16_t location) {
         s.Door32Handle = ReadNumber<int32_t>(line, location);
       },
       nullptr},
      TextLine(3, &S::BaudRate),
      TextLine(4, &S::DropBbsName),
      NumberLine(5, &S::UserRecordNumber),
      {6,
       [](S& s, const std::string& line, int16_t) {
         s.UserName = line;
         s.FirstName = line.substr(0, line.find(' '));
       },
       nullptr},
      TextLine(7, &S::AliasName),
      NumberLine(8, &S::SecurityLevel),
      NumberLine(9, &S::TimeLeftMinutes),
      {10,
       [](S& s, const std::string& line, int16_t location) {
         bool ansi = ReadNumber<int16_t>(line, location) >= 1;
         s.AnsiCapable = ansi ? kYes : kNo;
         s.ColourCapable = ansi ? kYes : kNo;
       },
       nullptr},
      NumberLine(11, &S::NodeNumber),
  };
  return map;
}

// Which line carries the caller: the descriptor the board handed over; standard
// input/output (/FD) or the board's connect-back socket (MURAL_CONNECT) when the board runs
// the door on those; no line only when the drop file says the call is local. A serial or
// telnet line without a usable descriptor stays a remote call, so the start-up stops on it
// rather than hand the board's terminal to the sysop's keys.
void ChooseLine(DoorState& s, bool connectsBack) {
  bool handedOver =
      s.Door32CommType != kCommLocal && s.Door32Handle >= 0 && s.Door32CommType <= kCommTelnet;
  if (!handedOver && (s.FossilMode || connectsBack || s.Door32CommType == kCommLocal)) {
    s.Door32CommType = kCommLocal;
    s.Door32Handle = -1;
    if (!s.FossilMode && !connectsBack) {
      s.BaudRate = "LOCAL";
      s.LocalMode = 1;
      return;
    }
  }
  // Remote: the start-up opens the port, and the line opener picks the descriptor (none
  // when the drop file promised one and gave none: that call is not on standard input).
  if (s.BaudRate.empty() || UpperCase(s.BaudRate) == "LOCAL") s.BaudRate = kDefaultSpeed;
  s.FossilMode = handedOver || s.Door32CommType == kCommLocal ? 1 : 0;
  s.ComPort = 1;
  s.LocalMode = 0;
}

}  // namespace

void ReadDoor32(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropDoor32;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(Door32Map(), s, lines, kReadLocation);
  auto connectBack = door.env.Get("MURAL_CONNECT");
  ChooseLine(s, connectBack && !connectBack->empty());
  if (s.NodeNumber < 1) s.NodeNumber = 1;
  s.DteRate = s.BaudRate;
  s.LocalDisplay = kYes;
  LogonFromClock(s, door.clock.Now());
  s.TimesOn = 1;
  s.LastDateOn = "01-01-80";
}

}  // namespace mm
