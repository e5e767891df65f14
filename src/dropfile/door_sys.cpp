// DOOR.SYS: 52 lines, nearly every field of the call record.
#include "call/minute_of_day.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/line_map.h"

namespace mm {
namespace {

constexpr int16_t kReadLocation = 30;
constexpr int16_t kWriteLocation = 9919;
constexpr int kLineCount = 52;
constexpr int kShortLineCount = 32;   // without the directories
constexpr int kMiddleLineCount = 33;  // main directory only

// "01/15/95" -> "01-15-95"; an empty line stays empty.
std::string DashedDate(const std::string& line) {
  if (line.empty()) return line;
  // Characters 1-2, 4-5 and the last two are taken whatever the separators are, so "01.15.95" also
  // gives "01-15-95".
  return LeftText(line, 2) + "-" + MidText(line, 4, 2) + "-" + RightText(line, 2);
}

const LineMap& DoorSysMap() {
  using S = DoorState;
  static const LineMap map = {
      {1,
       [](S& s, const std::string& line, int16_t) {
         // A "LOCAL" port, in any letter case, is stored as "COM0:" and is written back that way.
         s.ComPortText = UpperCase(line) == "LOCAL" ? "COM0:" : line;
       },
       [](const S& s) { return s.ComPortText; }},
      {2,
       [](S& s, const std::string& line, int16_t) {
         s.DoorSysLine2 = line;
         // The raw line is kept for writing, because ApplyPortText may later replace BaudRate.
         s.BaudRate = line;
       },
       [](const S& s) { return s.DoorSysLine2; }},
      NumberLine(3, &S::DataBits),
      NumberLine(4, &S::NodeNumber),
      TextLine(5, &S::DteRate),
      YesNoLine(6, &S::LocalDisplay),
      YesNoLine(7, &S::PrinterOn),
      YesNoLine(8, &S::PageBell),
      YesNoLine(9, &S::CallerAlarm),
      TextLine(10, &S::UserName),
      TextLine(11, &S::City),
      TextLine(12, &S::HomePhone),
      TextLine(13, &S::DataPhone),
      TextLine(14, &S::Password),
      NumberLine(15, &S::SecurityLevel),
      NumberLine(16, &S::TimesOn),
      {17, [](S& s, const std::string& line, int16_t) { s.LastDateOn = DashedDate(line); },
       [](const S& s) { return s.LastDateOn; }},
      TextLine(18, &S::SecondsLeftText),
      NumberLine(19, &S::TimeLeftMinutes, &S::TimeLeftNow),
      {20,
       [](S& s, const std::string& line, int16_t) {
         s.GraphicsText = UpperCase(line);
         // Only GR or RIP, in any letter case, counts as colour; the text is stored and written in
         // upper case.
         s.ColourCapable = s.GraphicsText == "GR" || s.GraphicsText == "RIP" ? kYes : kNo;
       },
       [](const S& s) { return UpperCase(s.GraphicsText); }},
      NumberLine(21, &S::PageLength),
      TextLine(22, &S::ExpertMode),
      TextLine(23, &S::ConferencesJoined),
      {24, [](S& s, const std::string& line, int16_t) { s.ConferenceText = line; },
       [](const S& s) { return TrimLeadingBlanks(s.ConferenceText); }},
      TextLine(25, &S::ExpirationDate),
      NumberLine(26, &S::UserRecordNumber),
      TextLine(27, &S::Protocol),
      NumberLine(28, &S::Uploads),
      NumberLine(29, &S::Downloads),
      NumberLine(30, &S::DailyDownloadK),
      NumberLine(31, &S::MaxDailyDownloadK),
      TextLine(32, &S::BirthDate),
      TextLine(33, &S::MainDirectory),
      TextLine(34, &S::GenDirectory),
      TextLine(35, &S::DoorSysSysopName),
      TextLine(36, &S::AliasName),
      TextLine(37, &S::EventTime),
      YesNoLine(38, &S::ErrorCorrecting),
      TextLine(39, &S::AnsiNgText),
      TextLine(40, &S::RecordLocking),
      NumberLine(41, &S::DefaultColour),
      NumberLine(42, &S::TimeCredits),
      TextLine(43, &S::LastFileScanDate),
      {44,
       [](S& s, const std::string& line, int16_t) {
         s.LogonTime = line;
         // Here the whole line is the logon time, and its minute of day feeds the time accounting.
         s.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(line));
       },
       [](const S& s) { return s.LogonTime; }},
      TextLine(45, &S::LastCallTime),
      NumberLine(46, &S::MaxDailyFiles),
      NumberLine(47, &S::FilesDownloadedToday),
      NumberLine(48, &S::TotalUploadK),
      NumberLine(49, &S::TotalDownloadK),
      TextLine(50, &S::UserComment),
      NumberLine(51, &S::DoorsOpened),
      NumberLine(52, &S::MessagesLeft),
  };
  return map;
}

}  // namespace

void ReadDoorSys(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropDoorSys;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto lines = ReadDropLines(door, s.DropFilePath, kLineCount, LineTrim::kTrimmed, kReadLocation);
  ApplyLineMap(DoorSysMap(), s, lines, kReadLocation);
  // A bad or local port overrides the speed of line 2.
  ApplyPortText(s, s.ComPortText, kReadLocation);
  if (s.LogonTime.empty()) LogonFromClock(s, door.clock.Now());
}

void WriteDoorSys(Door& door) {
  const DoorState& s = door.state;
  // The count follows the directories the file was read with, so a file without them is not padded
  // out to 52 lines.
  int count = s.MainDirectory.empty()  ? kShortLineCount
              : s.GenDirectory.empty() ? kMiddleLineCount
                                       : kLineCount;
  WriteDropLines(door, s.DropFilePath, RenderLineMap(DoorSysMap(), s, count), kWriteLocation);
}

}  // namespace mm
