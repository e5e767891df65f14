// GTUSER.BBS: one line of blank-separated fields, read only.
#include <algorithm>
#include <array>

#include "call/minute_of_day.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/drop_text.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 45;

// 1-based position of the first blank at or after `from`, 0 when there is none.
std::size_t BlankFrom(const std::string& line, std::size_t from) {
  if (from < 1 || from > line.size()) return 0;
  std::size_t found = line.find(' ', from - 1);
  return found == std::string::npos ? 0 : found + 1;
}

// The blank positions b1..b9 (index 0..8). The date field may start with a blank, so
// the seventh is looked for one character past the sixth.
std::array<std::size_t, 9> BlankPositions(const std::string& line) {
  std::array<std::size_t, 9> b{};
  b[0] = BlankFrom(line, 1);
  for (std::size_t i = 1; i < b.size(); ++i) {
    std::size_t skip = i == 6 ? 2 : 1;
    b[i] = b[i - 1] == 0 ? 0 : BlankFrom(line, b[i - 1] + skip);
  }
  return b;
}

// Text between two blank positions, trimmed. A field whose closing blank is missing runs
// to the end of the line; one whose opening blank is missing is empty.
std::string FieldBetween(const std::string& line, std::size_t from, std::size_t to) {
  if (from == 0) return std::string();
  std::size_t length = to == 0 ? std::string::npos : to - from;
  return TrimBlanks(MidText(line, from, length));
}

int32_t SecurityFromPrivilege(const std::string& line) {
  if (line.empty()) return 63;
  int c = static_cast<unsigned char>(line[0]);
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

void ApplySpeedField(DoorState& s, const std::string& field) {
  std::size_t comma = field.find(',');
  if (comma != std::string::npos) {
    s.DteRate = TrimLeadingBlanks(field.substr(0, comma));
    s.BaudRate = TrimTrailingBlanks(field.substr(comma + 1));
  } else {
    s.BaudRate = field;
  }
  if (field.find("LOCAL") != std::string::npos) {
    s.BaudRate = "LOCAL";
    s.LocalMode = 1;
  }
}

}  // namespace

void ReadGtUser(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropGtUser;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  std::string line =
      ReadDropLines(door, s.DropFilePath, 1, LineTrim::kTrimmed, kReadLocation).front();

  s.SecurityLevel = SecurityFromPrivilege(line);
  auto b = BlankPositions(line);
  s.FirstName = FieldBetween(line, b[0], b[1]);
  s.LastName = FieldBetween(line, b[1], b[2]);
  if (s.LastName == ";") s.LastName = " ";
  s.UserName = s.FirstName + " " + s.LastName;
  ApplySpeedField(s, FieldBetween(line, b[3], b[4]));
  if (FieldBetween(line, b[4], b[5]) == "ANSI") s.ColourCapable = kYes;
  s.LastDateOn = FieldBetween(line, b[5], b[6]);
  int16_t minutesLeft = ReadNumber<int16_t>(FieldBetween(line, b[6], b[7]), kReadLocation);
  int16_t timeLimit = ReadNumber<int16_t>(FieldBetween(line, b[7], b[8]), kReadLocation);

  s.LogonTime = RightText(line, 5);
  s.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(s.LogonTime));
  const int sinceLogon = MinutesSinceLogon(MinuteOfDay(door.clock.Now()), s.LogonMinute);
  s.TimeLeftMinutes =
      FitNumber<int16_t>(int64_t{std::min(minutesLeft, timeLimit)} - sinceLogon, kReadLocation);
  s.LocalDisplay = kYes;
}

}  // namespace mm
