// CALLINFO.BBS: 36 lines; the connect speed travels as a one-digit code.
#include <array>
#include <string_view>

#include "call/minute_of_day.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

// These locations are passed to the drop-file helpers with each read and write; CheckDropFile
// hands the read location on with its file-not-found error.
constexpr int16_t kReadLocation = 20;
constexpr int16_t kWriteLocation = 9917;
constexpr int kLineCount = 36;

struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
// Both lookups scan this table and pass unknown text through unchanged. A speed such as "38400" is
// read and written back as "38400", while "5" is read as "LOCAL" and written back as "5".
constexpr std::array<SpeedCode, 6> kSpeedCodes = {{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

std::string SpeedFromCode(const std::string& line) {
  for (const auto& entry : kSpeedCodes) {
    if (line == entry.code) return std::string(entry.speed);
  }
  return line;
}

std::string CodeFromSpeed(const std::string& speed) {
  for (const auto& entry : kSpeedCodes) {
    if (speed == entry.speed) return std::string(entry.code);
  }
  return speed;
}

const LineMap& CallInfoMap() {
  using S = DoorState;
  // The map is built once on first use and shared by reading and writing; each entry pairs a line
  // number with how to store that line and how to render it back.
  static const LineMap map = {
      TextLine(1, &S::UserName),
      {2,
       [](S& s, const std::string& line, int16_t) {
         s.BaudRate = SpeedFromCode(line);
         if (s.BaudRate == "LOCAL") s.LocalMode = 1;
       },
       [](const S& s) { return CodeFromSpeed(s.BaudRate); }},
      TextLine(3, &S::City),
      NumberLine(4, &S::SecurityLevel),
      NumberLine(5, &S::TimeLeftMinutes, &S::TimeLeftNow),
      {6,
       [](S& s, const std::string& line, int16_t) {
         s.GraphicsText = line;
         // Only the exact text "COLOR" counts as colour; the line itself is kept and written back
         // as it was read.
         s.ColourCapable = line == "COLOR" ? kYes : kNo;
       },
       [](const S& s) { return s.GraphicsText; }},
      TextLine(7, &S::Password),
      NumberLine(8, &S::UserRecordNumber),
      NumberLine(9, &S::MinutesUsed),
      TextLine(10, &S::CallInfoLine10),
      {11,
       [](S& s, const std::string& line, int16_t) {
         s.CallInfoLine11 = line;
         // The trimmed first five characters give the logon time, for example "14:05", and the
         // logon minute for the time accounting is computed from it. The whole line is kept for
         // writing.
         s.LogonTime = TrimBlanks(LeftText(line, 5));
         s.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(s.LogonTime));
       },
       [](const S& s) { return s.CallInfoLine11; }},
      TextLine(12, &S::ConferencesJoined),
      NumberLine(13, &S::FilesDownloadedToday),
      NumberLine(14, &S::MaxDailyDownloadK),
      NumberLine(15, &S::DailyDownloadK),
      NumberLine(16, &S::CallInfoLine16),
      TextLine(17, &S::HomePhone),
      {18,
       [](S& s, const std::string& line, int16_t) {
         s.CallInfoLine18 = line;
         // Only the first eight characters are kept, with slashes turned into dashes: "01/15/95"
         // becomes "01-15-95". The raw line is what gets written back.
         s.LastDateOn = LeftText(line, 8);
         for (char& c : s.LastDateOn) {
           if (c == '/') c = '-';
         }
       },
       [](const S& s) { return s.CallInfoLine18; }},
      TextLine(19, &S::ExpertMode),
      TextLine(20, &S::Protocol),
      TextLine(21, &S::LastFileScanDate),
      NumberLine(22, &S::TimesOn),
      NumberLine(23, &S::PageLength),
      TextLine(24, &S::CallInfoLine24),
      NumberLine(25, &S::Uploads),
      NumberLine(26, &S::Downloads),
      TextLine(27, &S::CallInfoLine27),
      {28,
       [](S& s, const std::string& line, int16_t) {
         s.CallInfoLine28 = line;
         if (UpperCase(line) == "LOCAL") {
           s.BaudRate = "LOCAL";
           s.LocalMode = 1;
         }
       },
       [](const S& s) { return s.CallInfoLine28; }},
      {29,
       [](S& s, const std::string& line, int16_t location) {
         s.ComPortText = line;
         ApplyPortText(s, line, location);
       },
       [](const S& s) { return s.ComPortText; }},
      TextLine(30, &S::BirthDate),
      // Older boards stop at line 30; the rest is taken only where it is given.
      WhenNotEmpty(TextLine(31, &S::DteRate)),
      WhenNotEmpty(TextLine(32, &S::CallInfoLine32)),
      WhenNotEmpty({33,
                    [](S& s, const std::string& line, int16_t) {
                      s.CallInfoLine33 = line;
                      // A line that contains "MNP" anywhere marks the call as error-correcting;
                      // any other text clears the mark.
                      s.ErrorCorrecting = line.find("MNP") != std::string::npos ? kYes : kNo;
                    },
                    [](const S& s) { return s.CallInfoLine33; }}),
      WhenNotEmpty(TextLine(34, &S::CallInfoLine34)),
      {35,
       [](S& s, const std::string& line, int16_t location) {
         int16_t node = line.empty() ? 1 : ReadNumber<int16_t>(line, location);
         s.NodeNumber = node <= 0 ? int16_t{1} : node;
       },
       [](const S& s) { return NumberText(s.NodeNumber); }},
      WhenNotEmpty(TextLine(36, &S::CallInfoLine36)),
  };
  return map;
}

}  // namespace

// The kind is recorded and CheckDropFile runs before any line is read. The local display is then
// switched on whatever the file says.
void ReadCallInfo(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropCallInfo;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(CallInfoMap(), s, lines, kReadLocation);
  s.LocalDisplay = kYes;
}

void WriteCallInfo(Door& door) {
  // All 36 lines are always written; lines kept raw, such as 11 and 18, go back exactly as they
  // were read.
  WriteDropLines(door, door.state.DropFilePath,
                 RenderLineMap(CallInfoMap(), door.state, kLineCount), kWriteLocation);
}

}  // namespace mm
