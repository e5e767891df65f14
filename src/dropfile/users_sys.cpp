// USERS.SYS, with the PCBOARD.SYS beside it: the caller's PCBoard record as the board hands
// it to doors, 258 bytes, or 285 with the alias from version 1500 on.
#include "display/pause.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/drop_text.h"
#include "dropfile/local_notice.h"
#include "dropfile/pcboard_dates.h"
#include "dropfile/pcboard_records.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"

namespace mm {
namespace {

constexpr int16_t kPcboardSysLocation = 80;
constexpr int16_t kUsersFileLocation = 100;
constexpr int16_t kUsersSysLocation = 110;
constexpr int16_t kLongUsersSysLocation = 112;
constexpr int16_t kWriteUsersFileLocation = 9924;
constexpr int16_t kWritePcboardSysLocation = 180;
constexpr int16_t kWriteUsersSysLocation = 9930;
constexpr int16_t kWriteLongUsersSysLocation = 9935;

// The version field decides which length applies; the name length is used to cut the file name off
// the drop-file path.
constexpr std::size_t kShortLength = 258, kLongLength = 285;
constexpr int16_t kLongVersion = 1500;
constexpr std::size_t kNameLength = 9;  // "USERS.SYS"

// Byte offsets into the image; each field's width is given where it is read. kAliasPresent equals
// kShortLength, so the alias flag and the 26-byte alias at 259 to 284 exist only in the 285-byte
// record.
constexpr std::size_t kVersion = 0, kHeaderByte = 39, kName = 40, kCity = 66, kPassword = 91;
constexpr std::size_t kDataPhone = 104, kHomePhone = 118, kLastCallTime = 134, kExpert = 140;
constexpr std::size_t kProtocol = 141, kSecurity = 145, kTimesOn = 147, kPageLength = 149;
constexpr std::size_t kUploads = 150, kDownloads = 152, kDailyBytes = 154, kComment = 158;
constexpr std::size_t kElapsed = 220, kExpirationDay = 222, kLastConference = 226;
constexpr std::size_t kTotalDownloadBytes = 228, kTotalUploadBytes = 232, kDeleteFlag = 236;
constexpr std::size_t kMessagesRead = 250, kMessagesLeft = 254, kAliasPresent = 258;
constexpr std::size_t kAlias = 259;

std::string PcboardSysBeside(const std::string& usersSysPath) {
  // Replaces the last nine characters, whatever they are, with PCBOARD.SYS: "C:\PCB\USERS.SYS"
  // gives "C:\PCB\PCBOARD.SYS".
  return usersSysPath.substr(0, usersSysPath.size() - kNameLength) + "PCBOARD.SYS";
}

// NUL-terminated text: every NUL read as a blank, then trimmed.
std::string NulText(const RecordImage& image, std::size_t offset, std::size_t width) {
  std::string text = GetText(image, offset, width);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return TrimBlanks(text);
}

// Rings, shows the message, waits four seconds, then leaves by throwing DoorExit{0} instead of a
// DoorError.
[[noreturn]] void PcboardSysUnreadable(Door& door) {
  door.console.Bell();
  ShowLocalLine(door, "Error reading PCBOARD.SYS");
  PauseSeconds(door, 4, true);
  throw DoorExit{0};
}

void FillFromUsersSys(DoorState& s, const RecordImage& image) {
  s.UserName = NulText(image, kName, 26);
  s.City = NulText(image, kCity, 25);
  s.Password = NulText(image, kPassword, 13);
  s.DataPhone = TrimBlanks(GetText(image, kDataPhone, 14));
  s.HomePhone = TrimBlanks(GetText(image, kHomePhone, 14));
  // Only a byte of exactly 1 means expert; every other value reads as "N".
  s.ExpertMode = GetByte(image, kExpert) == 1 ? "Y" : "N";
  s.Protocol = GetText(image, kProtocol, 1);
  s.SecurityLevel = GetInt16(image, kSecurity);
  s.TimesOn = GetInt16(image, kTimesOn);
  s.PageLength = GetByte(image, kPageLength);
  s.Uploads = GetInt16(image, kUploads);
  s.Downloads = GetInt16(image, kDownloads);
  s.DailyDownloadBytes = GetInt32(image, kDailyBytes);
  s.UserComment = NulText(image, kComment, 31);
  s.ElapsedMinutesBefore = GetInt16(image, kElapsed);
  s.LastConference = GetInt16(image, kLastConference);
  s.TotalDownloadBytes = GetInt32(image, kTotalDownloadBytes);
  s.TotalUploadBytes = GetInt32(image, kTotalUploadBytes);
  s.DeleteFlag = GetByte(image, kDeleteFlag);
  s.MessagesRead = GetInt32(image, kMessagesRead);
  s.MessagesLeft = GetInt32(image, kMessagesLeft);
  if (image.size() == kLongLength) {
    // The flag is compared with the character '0', not the byte 0; any other value reads the
    // alias.
    s.AliasName = GetByte(image, kAliasPresent) == '0' ? "" : NulText(image, kAlias, 26);
  }
}

RecordImage ComposeUsersSys(const Door& door, int16_t location) {
  const DoorState& s = door.state;
  // Starting from the image kept at read time means every byte not set here is written back
  // unchanged, for example name, city, password, phones, version and comment. An image of neither
  // length throws.
  RecordImage image = door.drop.usersSysImage;
  if (image.size() != kShortLength && image.size() != kLongLength) {
    ThrowDoorError(kInputPastEnd, location);
  }
  PutByte(image, kHeaderByte, 1);
  std::string now = ClockTimeText(door.clock.Now());
  PutText(image, kLastCallTime, 6, now);
  PutText(image, kProtocol, 1, s.Protocol);
  // Security goes through FitNumber and can throw. The counts after it are cast to their field
  // widths without any check.
  PutInt16(image, kSecurity, static_cast<uint16_t>(FitNumber<int16_t>(s.SecurityLevel, location)));
  PutByte(image, kPageLength, static_cast<uint8_t>(s.PageLength));
  PutInt16(image, kUploads, static_cast<uint16_t>(s.Uploads));
  PutInt16(image, kDownloads, static_cast<uint16_t>(s.Downloads));
  PutInt32(image, kDailyBytes, s.DailyDownloadBytes);
  // Time the sysop took away counts as used today; time given back counts against it.
  int16_t usedToday =
      FitNumber<int16_t>(int64_t{s.ElapsedMinutesBefore} + s.TimeAdjustMinutes, location);
  // With 30 minutes used before and an adjustment of -10, 20 is stored. A sum outside int16_t
  // throws, and WriteUsersSys calls this before writing any file.
  PutInt16(image, kElapsed, static_cast<uint16_t>(usedToday));
  PutInt16(image, kExpirationDay, static_cast<uint16_t>(DayNumberOfYymmdd(s.ExpirationDate)));
  PutInt16(image, kLastConference, static_cast<uint16_t>(s.LastConference));
  PutInt32(image, kTotalDownloadBytes, s.TotalDownloadBytes);
  PutInt32(image, kTotalUploadBytes, s.TotalUploadBytes);
  PutByte(image, kDeleteFlag, static_cast<uint8_t>(s.DeleteFlag));
  PutInt32(image, kMessagesRead, s.MessagesRead);
  PutInt32(image, kMessagesLeft, s.MessagesLeft);
  // Only a long image has room for the alias; an empty alias writes 26 blanks.
  if (image.size() == kLongLength) PutText(image, kAlias, 26, s.AliasName);
  return image;
}

}  // namespace

void ReadUsersSys(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropUsersSys;
  auto pcboardSysPath =
      ResolveDosPath(TrimBlanks(PcboardSysBeside(s.DropFilePath)), door.directory);
  // A path that cannot be resolved, or a file shorter than kPcboardSysLength, ends the door before
  // any record is read. FileSize's -1 for a file stat cannot examine also fails the length test.
  if (!pcboardSysPath || FileSize(*pcboardSysPath) < static_cast<long long>(kPcboardSysLength)) {
    PcboardSysUnreadable(door);
  }
  RecordImage pcboardSys = ReadRecord(*pcboardSysPath, kPcboardSysLength, 1, kPcboardSysLocation);
  TakeSpeedsOrEnd(s, pcboardSys);
  FillFromPcboardSys(s, pcboardSys, PcboardKind::kUsersSys);
  // The images and paths are kept because WriteUsersSys starts from them.
  door.drop.pcboardSys = std::move(pcboardSys);
  door.drop.pcboardSysPath = pcboardSysPath->string();

  ReadPcboardDat(door);
  ReadUsersFileRecord(door, PcboardKind::kUsersSys, kUsersFileLocation);

  auto usersSysPath = ResolveDropFile(door, s.DropFilePath, kUsersSysLocation);
  // The first 258 bytes are read to learn the version. A version of 1500 or above reads the record
  // again at 285 bytes, so a file shorter than that throws at the long location.
  RecordImage usersSys = ReadRecord(usersSysPath, kShortLength, 1, kUsersSysLocation);
  s.UsersSysVersion = GetInt16(usersSys, kVersion);
  if (s.UsersSysVersion >= kLongVersion) {
    usersSys = ReadRecord(usersSysPath, kLongLength, 1, kLongUsersSysLocation);
  }
  FillFromUsersSys(s, usersSys);
  door.drop.usersSysImage = std::move(usersSys);
  door.drop.usersSysPath = usersSysPath.string();
}

void WriteUsersSys(Door& door) {
  // The length kept at read time chooses the error location for USERS.SYS.
  const bool isLong = door.drop.usersSysImage.size() == kLongLength;
  const int16_t usersSysLocation = isLong ? kWriteLongUsersSysLocation : kWriteUsersSysLocation;
  // All three records are made before any is written, so a bad value changes no file.
  RecordImage usersRecord = ComposeUsersFileRecord(door, kWriteUsersFileLocation);
  // A copy, so the kept image is left as it was if a later step throws.
  RecordImage pcboardSys = door.drop.pcboardSys;
  if (pcboardSys.size() != kPcboardSysLength) {
    ThrowDoorError(kInputPastEnd, kWritePcboardSysLocation);
  }
  PutIntoPcboardSys(door.state, pcboardSys, PcboardKind::kUsersSys);
  RecordImage usersSys = ComposeUsersSys(door, usersSysLocation);

  // Each write stands on its own: if the second or third throws, the files written before it
  // already hold their new records.
  WriteRecord(door.drop.usersFilePath, usersRecord, door.drop.usersRecordNumber,
              kWriteUsersFileLocation);
  WriteRecord(door.drop.pcboardSysPath, pcboardSys, 1, kWritePcboardSysLocation);
  WriteRecord(door.drop.usersSysPath, usersSys, 1, usersSysLocation);
}

}  // namespace mm
