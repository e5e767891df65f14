/*
 * Moves fixed-offset fields between DoorState and the byte images of a PCBOARD.SYS record and a
 * users-file record. Reading copies fields out and keeps each image, its path and record number in
 * door.drop; writing starts from those kept images, so bytes the door never parses go back
 * unchanged. ComposeUsersFileRecord therefore needs ReadUsersFileRecord to have run first, and the
 * USERS.SYS kind reads and writes only part of each record.
 */
#include "dropfile/pcboard_records.h"

#include "dropfile/drop_file_io.h"
#include "dropfile/drop_text.h"
#include "dropfile/pcboard_dates.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

// PCBOARD.SYS
constexpr std::size_t kDisplayFlag = 0, kPrinterFlag = 2, kPageBellFlag = 4, kAlarmFlag = 6;
constexpr std::size_t kSysopFlag = 8, kErrorCorrectingFlag = 9, kGraphics = 11, kNodeChat = 12;
// kBaudRate sits exactly kSpeedWidth after kDteRate, so the two speed fields are adjacent.
constexpr std::size_t kDteRate = 13, kBaudRate = 18, kSpeedWidth = 5;
constexpr std::size_t kRecordNumber = 23, kFirstName = 25, kPassword = 40, kLogonMinute = 52;
constexpr std::size_t kMinutesUsed = 54, kLogonTime = 56, kMinutesAllowed = 61;
constexpr std::size_t kDownloadK = 63, kConference = 65, kLanguage = 80, kFullName = 84;
constexpr std::size_t kMinutesLeft = 109, kNode = 111, kPortDigit = 125;

// Users file
constexpr std::size_t kCity = 25, kDataPhone = 61, kHomePhone = 74, kLastDateOn = 87;
// Offsets into the 400-byte users record; kSecurity and kPageLength are single bytes, which is why
// composing range-checks them.
constexpr std::size_t kExpert = 98, kProtocol = 99, kFileScanDate = 101, kSecurity = 107;
constexpr std::size_t kTimesOn = 108, kPageLength = 110, kUploads = 111, kDownloads = 113;
constexpr std::size_t kComment = 123, kElapsed = 183, kExpiration = 185;

// The download allowance is held in K in the record and in bytes in DoorState.
constexpr int kBytesPerK = 1024;

// Out-of-range values raise the illegal-function-call error instead of wrapping: a security level
// of 300 fails.
uint8_t ByteOrFail(int64_t value, int16_t location) {
  if (value < 0 || value > 255) ThrowDoorError(kIllegalFunctionCall, location);
  return static_cast<uint8_t>(value);
}

}  // namespace

void TakeSpeedsOrEnd(DoorState& state, const RecordImage& pcboardSys) {
  // The connect speed is trimmed and upper-cased; the line speed is only trimmed.
  state.BaudRate = UpperCase(TrimBlanks(GetText(pcboardSys, kBaudRate, kSpeedWidth)));
  state.DteRate = TrimBlanks(GetText(pcboardSys, kDteRate, kSpeedWidth));
  // The board had no caller on the line: nothing to do, nothing to write back.
  if (state.BaudRate.empty()) throw DoorExit{0};
}

void FillFromPcboardSys(DoorState& s, const RecordImage& image, PcboardKind kind) {
  s.LocalDisplay = SwitchFromMinusOne(GetText(image, kDisplayFlag, 2));
  s.PrinterOn = SwitchFromMinusOne(GetText(image, kPrinterFlag, 2));
  s.PageBell = SwitchFromMinusOne(GetText(image, kPageBellFlag, 2));
  s.CallerAlarm = SwitchFromMinusOne(GetText(image, kAlarmFlag, 2));
  s.SysopNextFlag = TrimBlanks(GetText(image, kSysopFlag, 1));
  s.ErrorCorrecting = SwitchFromMinusOne(GetText(image, kErrorCorrectingFlag, 2));
  // One graphics byte sets both the kept text and the colour switch; any byte but 'Y' means no
  // colour.
  bool colour = GetByte(image, kGraphics) == 'Y';
  s.GraphicsText = colour ? "Y" : "N";
  s.ColourCapable = colour ? kYes : kNo;
  s.NodeChatText = GetText(image, kNodeChat, 1);
  s.UserRecordNumber = GetInt16(image, kRecordNumber);
  s.FirstName = TrimBlanks(GetText(image, kFirstName, 15));
  s.LogonMinute = GetInt16(image, kLogonMinute);
  s.LogonTime = GetText(image, kLogonTime, 5);
  s.MinutesAllowed = GetInt16(image, kMinutesAllowed);
  // Widened to 32 bits before scaling, so 2000 K gives 2048000 bytes without 16-bit overflow.
  s.DownloadBytesAllowed = int32_t{GetInt16(image, kDownloadK)} * kBytesPerK;
  s.ConferenceText = GetText(image, kConference, 1);
  s.TimeLeftMinutes = GetInt16(image, kMinutesLeft);
  s.NodeNumber = GetByte(image, kNode);
  // One character read as a number: '2' gives port 2, a non-digit gives 0.
  s.ComPort = static_cast<int16_t>(LeadingDecimal(GetText(image, kPortDigit, 1)));
  // Password, minutes used, language and full name are taken for the PCBOARD.SYS kind only.
  if (kind == PcboardKind::kPcboardSys) {
    s.Password = TrimBlanks(GetText(image, kPassword, 12));
    s.MinutesUsed = GetInt16(image, kMinutesUsed);
    s.LanguageText = GetText(image, kLanguage, 4);
    s.UserName = TrimBlanks(GetText(image, kFullName, 25));
  }
}

void PutIntoPcboardSys(const DoorState& s, RecordImage& image, PcboardKind kind) {
  PutText(image, kDisplayFlag, 2, MinusOneText(s.LocalDisplay));
  PutText(image, kPrinterFlag, 2, MinusOneText(s.PrinterOn));
  PutText(image, kPageBellFlag, 2, MinusOneText(s.PageBell));
  PutText(image, kAlarmFlag, 2, MinusOneText(s.CallerAlarm));
  PutText(image, kSysopFlag, 1, s.SysopNextFlag);
  PutText(image, kGraphics, 1, s.GraphicsText);
  PutText(image, kNodeChat, 1, s.NodeChatText);
  // The uint16_t casts keep only the low 16 bits; these fields get no range check, unlike the
  // users-record bytes.
  PutInt16(image, kMinutesUsed, static_cast<uint16_t>(s.MinutesUsed));
  PutInt16(image, kDownloadK, static_cast<uint16_t>(s.DownloadBytesAllowed / kBytesPerK));
  // Writes TimeLeftNow, not the TimeLeftMinutes that was read from this field.
  PutInt16(image, kMinutesLeft, static_cast<uint16_t>(s.TimeLeftNow));
  if (kind == PcboardKind::kPcboardSys) PutText(image, kLanguage, 4, TrimBlanks(s.LanguageText));
}

void ReadUsersFileRecord(Door& door, PcboardKind kind, int16_t location) {
  DoorState& s = door.state;
  // Record numbers are 1-based; zero or negative fails before any file is opened.
  if (s.UserRecordNumber <= 0) ThrowDoorError(kBadRecordNumber, location);
  auto path = ResolveDropFile(door, s.UsersFilePath, location);
  RecordImage image = ReadRecord(path, kUsersRecordLength, s.UserRecordNumber, location);
  // The YYMMDD date is held as mm-dd-yy and turned back on writing.
  s.LastDateOn = DateOnFromYymmdd(GetText(image, kLastDateOn, 6));
  s.LastFileScanDate = GetText(image, kFileScanDate, 6);
  s.ExpirationDate = GetText(image, kExpiration, 6);
  if (kind == PcboardKind::kPcboardSys) {
    s.City = TrimBlanks(GetText(image, kCity, 24));
    s.DataPhone = TrimBlanks(GetText(image, kDataPhone, 13));
    s.HomePhone = TrimBlanks(GetText(image, kHomePhone, 13));
    s.ExpertMode = GetText(image, kExpert, 1);
    s.Protocol = GetText(image, kProtocol, 1);
    s.SecurityLevel = GetByte(image, kSecurity);
    s.TimesOn = GetInt16(image, kTimesOn);
    s.PageLength = GetByte(image, kPageLength);
    s.Uploads = GetInt16(image, kUploads);
    s.Downloads = GetInt16(image, kDownloads);
    s.UserComment = GetText(image, kComment, 30);
    s.ElapsedMinutesBefore = GetInt16(image, kElapsed);
  }
  // Keeping the image, resolved path and record number lets the writer reuse the same record even
  // if UsersFilePath changes later.
  door.drop.usersRecord = std::move(image);
  door.drop.usersFilePath = path.string();
  door.drop.usersRecordNumber = s.UserRecordNumber;
}

RecordImage ComposeUsersFileRecord(const Door& door, int16_t location) {
  const DoorState& s = door.state;
  RecordImage image = door.drop.usersRecord;
  // An image of the wrong size, such as an empty one when no record was read, raises the
  // input-past-end error.
  if (image.size() != kUsersRecordLength) ThrowDoorError(kInputPastEnd, location);
  uint8_t security = ByteOrFail(s.SecurityLevel, location);
  uint8_t pageLength = ByteOrFail(s.PageLength, location);
  PutText(image, kCity, 24, s.City);
  PutText(image, kDataPhone, 13, s.DataPhone);
  PutText(image, kHomePhone, 13, s.HomePhone);
  PutText(image, kExpert, 1, s.ExpertMode);
  PutText(image, kProtocol, 1, s.Protocol);
  PutText(image, kFileScanDate, 6, s.LastFileScanDate);
  PutByte(image, kSecurity, security);
  PutInt16(image, kTimesOn, static_cast<uint16_t>(s.TimesOn));
  PutByte(image, kPageLength, pageLength);
  PutInt16(image, kUploads, static_cast<uint16_t>(s.Uploads));
  PutInt16(image, kDownloads, static_cast<uint16_t>(s.Downloads));
  PutText(image, kComment, 30, s.UserComment);
  PutText(image, kExpiration, 6, s.ExpirationDate);
  PutText(image, kLastDateOn, 6, YymmddFromDateOn(s.LastDateOn));
  return image;
}

}  // namespace mm
