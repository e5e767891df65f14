#pragma once
// The call record: one per call, filled at start-up, written back at exit.
// Plain fields with no behaviour; every field starts as 0 or empty.
#include <cstdint>
#include <string>

namespace mm {

using Text = std::string;

// Which drop-file format was read. The numbers are stored and compared as such.
enum DropFileKindValue : int {
  kDropNone = 0,
  kDropPcboardSys = 1,
  kDropUsersSys = 2,
  kDropDoorSys = 3,
  kDropCallInfo = 4,
  kDropDorInfo = 6,
  kDropSfDoors = 7,
  kDropUserInfo = 8,
  kDropGtUser = 9,
  kDropTriBbs = 10,
  kDropDoor32 = 11,
};

// Switch encodings compared exactly by the door.
inline constexpr int kYes = -1;  // capability and console switches
inline constexpr int kNo = 0;

struct DoorState {
  // Caller identity
  Text UserName, FirstName, LastName, AliasName, City, HomePhone, DataPhone;
  Text Password;  // kept only to be written back; never logged or shown
  Text BirthDate;
  int32_t SecurityLevel = 0;
  int16_t UserRecordNumber = 0;
  Text ExpertMode, Protocol;
  int16_t PageLength = 0;
  Text UserComment, ExpirationDate;
  int16_t TimesOn = 0;
  Text LastDateOn, LastFileScanDate, ConferencesJoined, ConferenceText;
  int16_t LastConference = 0;

  // Transfer and message statistics
  int32_t Uploads = 0, Downloads = 0, DailyDownloadK = 0, MaxDailyDownloadK = 0;
  int32_t FilesDownloadedToday = 0, MaxDailyFiles = 0, TotalUploadK = 0, TotalDownloadK = 0;
  int32_t DownloadBytesAllowed = 0, DailyDownloadBytes = 0, TotalDownloadBytes = 0;
  int32_t TotalUploadBytes = 0, MessagesRead = 0, MessagesLeft = 0;
  int16_t DoorsOpened = 0, DeleteFlag = 0;

  // Time
  int16_t TimeLeftMinutes = 0, TimeLeftNow = 0, MinutesUsed = 0, LogonMinute = 0;
  Text LogonTime;
  int16_t MinutesAllowed = 0, ElapsedMinutesBefore = 0, TimeAdjustMinutes = 0, TimeCredits = 0;
  Text EventTime, LastCallTime, SecondsLeftText;
  int32_t LogonSecond = 0;

  // Line and port
  Text BaudRate, DteRate, ComPortText;
  int16_t ComPort = 0, DataBits = 0, NodeNumber = 0;
  int ErrorCorrecting = 0;  // switch
  int LocalMode = 0;        // 1/0

  // Terminal
  int ColourCapable = 0, AnsiCapable = 0;  // -1/0
  Text GraphicsText;
  int16_t DefaultColour = 0;
  Text AnsiNgText;

  // Sysop console switches
  int LocalDisplay = 0, PrinterOn = 0, PageBell = 0, CallerAlarm = 0;  // -1/0
  Text SysopNextFlag, NodeChatText, LanguageText;

  // Door set-up and BBS
  Text DropFilePath;
  int DropFileKind = kDropNone;
  Text BbsName, SysopFirstName, SysopLastName, SysopName, DropBbsName;
  Text DorInfoSysopFirst, DorInfoSysopLast, DoorSysSysopName;
  Text MainDirectory, GenDirectory, RecordLocking, UsersFilePath;
  int16_t UsersSysVersion = 0;
  Text ProgramName;

  // DOOR32.SYS: how the board handed over the caller's line.
  int Door32CommType = 0;   // 0 local, 1 serial, 2 telnet
  int Door32Handle = -1;    // inherited descriptor, -1 none

  // Framework working fields
  Text CommandLine;
  int16_t DoorStartMinute = 0, MinutesInDoor = 0;
  int FossilMode = 0;
  int16_t IrqNumber = 0, FossilStatus = 0, KeyboardTimeout = 0;
  int32_t LastKeySecond = 0;
  int32_t LastKeyCode = 0;
  int SuppressNextNewline = 0;
  Text InputResult;
  int ChatActive = 0;
  int16_t CursorRow = 0, CursorColumn = 0;
  int RawNextPrint = 0;
  int StatusHelpShown = 0;
  Text ProgramVersion;
  bool PortIsOpen = false;

  // Values kept only to be written back unchanged
  Text CallInfoLine10, CallInfoLine11;
  int32_t CallInfoLine16 = 0;
  Text CallInfoLine18, CallInfoLine24, CallInfoLine27, CallInfoLine28, CallInfoLine32;
  Text CallInfoLine33, CallInfoLine34, CallInfoLine36;
  Text DoorSysLine2, DorInfoLine5, DorInfoLine13, SfDoorsAnsiText;
  int32_t SfDoorsLine8 = 0;
  Text SfDoorsLine9, SfDoorsLine17, SfDoorsLine18, SfDoorsLine19, SfDoorsLine20;
  Text SfDoorsLine22, SfDoorsLine23;
  int32_t SfDoorsLine16 = 0, SfDoorsLine25 = 0;
  Text TriBbsLine15, UserInfoLine9, UserInfoLine12;
  int16_t UserInfoLine11 = 0, UserInfoLine13 = 0;
  Text UserInfoLine16;
  int32_t UserInfoLine17 = 0, UserInfoLine18 = 0;
};

// Fixed texts the output and input code share.
inline constexpr const char* kLineEnd = "\r\n";
inline constexpr char kEscape = 27;
inline constexpr char kBackspace = 8;

}  // namespace mm
