// PCBOARD.SYS (with PCBOARD.DAT and the users file) and PCBOARD.DAT itself.
#include <algorithm>

#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/drop_text.h"
#include "dropfile/pcboard_records.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

// Each stage raises its errors at its own location, so a failure shows whether the drop file,
// PCBOARD.DAT, the users file or the write-back failed.
constexpr int16_t kReadLocation = 50;
constexpr int16_t kPcboardDatLocation = 60;
constexpr int16_t kUsersFileLocation = 70;
constexpr int16_t kWriteLocation = 9921;
constexpr std::size_t kUsersFileLine = 29;
constexpr std::size_t kSysopNextLine = 78;
constexpr std::size_t kUsersSysNameLength = 9;  // "USERS.SYS"

// A non-empty PCBDAT environment value wins; otherwise the name is built beside the drop file.
std::string PcboardDatPath(const Door& door) {
  auto fromEnvironment = door.env.Get("PCBDAT");
  if (fromEnvironment && !fromEnvironment->empty()) return *fromEnvironment;
  const std::string& path = door.state.DropFilePath;
  if (door.state.DropFileKind == kDropUsersSys) {
    // The nine characters of the file name are replaced: "C:\PCB\USERS.SYS" gives
    // "C:\PCB\PCBOARD.DAT".
    return path.substr(0, path.size() - kUsersSysNameLength) + "PCBOARD.DAT";
  }
  std::string trimmed = TrimBlanks(path);
  // The trimmed path's last three characters become DAT, so "PCBOARD.SYS" gives "PCBOARD.DAT"; a
  // path under three characters is replaced whole.
  return trimmed.substr(0, trimmed.size() - std::min<std::size_t>(3, trimmed.size())) + "DAT";
}

}  // namespace

void ReadPcboardDat(Door& door) {
  DoorState& s = door.state;
  auto path = ResolveDropFile(door, PcboardDatPath(door), kPcboardDatLocation);
  auto lines = ReadDosTextLines(path, kPcboardDatLocation);
  if (lines.size() < kSysopNextLine) ThrowDoorError(kInputPastEnd, kPcboardDatLocation);
  s.UsersFilePath = lines[kUsersFileLine - 1];
  int16_t sysopNext = ReadNumber<int16_t>(lines[kSysopNextLine - 1], kPcboardDatLocation);
  if (sysopNext == -1 && s.SysopNextFlag.empty()) s.SysopNextFlag = "X";
}

void ReadPcboardSys(Door& door) {
  DoorState& s = door.state;
  s.DropFileKind = kDropPcboardSys;
  CheckDropFile(door, s.DropFilePath, kReadLocation);
  auto path = ResolveDropFile(door, s.DropFilePath, kReadLocation);
  RecordImage image = ReadRecord(path, kPcboardSysLength, 1, kReadLocation);
  // Comes first so an empty connect speed ends the program before anything else is read.
  TakeSpeedsOrEnd(s, image);
  FillFromPcboardSys(s, image, PcboardKind::kPcboardSys);
  door.drop.pcboardSys = std::move(image);
  door.drop.pcboardSysPath = path.string();
  // Runs after the fill so the sysop flag is already set, and before the users file, whose path it
  // supplies.
  ReadPcboardDat(door);
  ReadUsersFileRecord(door, PcboardKind::kPcboardSys, kUsersFileLocation);
}

void WritePcboardSys(Door& door) {
  // Both records are made before either is written, so a bad value changes neither file.
  RecordImage usersRecord = ComposeUsersFileRecord(door, kWriteLocation);
  RecordImage pcboardSys = door.drop.pcboardSys;
  if (pcboardSys.size() != kPcboardSysLength) ThrowDoorError(kInputPastEnd, kWriteLocation);
  PutIntoPcboardSys(door.state, pcboardSys, PcboardKind::kPcboardSys);
  WriteRecord(door.drop.usersFilePath, usersRecord, door.drop.usersRecordNumber, kWriteLocation);
  WriteRecord(door.drop.pcboardSysPath, pcboardSys, 1, kWriteLocation);
}

}  // namespace mm
