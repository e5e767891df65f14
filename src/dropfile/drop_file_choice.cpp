/*
 * Picks the reader or writer for the caller's drop file and reports failures on the local screen.
 * ReadDropFile decides the kind from the file name, while WriteDropFile uses the DropFileKind that
 * the reader stored, so a write follows what the last read set. A USERINFO.DAT is read after the
 * DOOR.SYS in the same directory. CheckDropFile, which the readers call first, lets a path through
 * only if it opens as a regular file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "display/pause.h"
#include "display/screen.h"
#include "dropfile/drop_file_io.h"
#include "dropfile/drop_files.h"
#include "dropfile/drop_text.h"
#include "dropfile/local_notice.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"

namespace mm {
namespace {

// DORINFO names carry a node digit, so they are matched by looking for the name within the last
// twelve characters instead of by the ending.
enum class NameTest { kEndsWith, kLastTwelveContain };

struct KindByName {
  NameTest test;
  std::string_view name;
  int kind;
};

// In the order they are tried: DOOR32.SYS before DOOR.SYS, which it also ends with.
constexpr KindByName kKindsByName[] = {
    {NameTest::kEndsWith, "PCBOARD.SYS", kDropPcboardSys},
    {NameTest::kEndsWith, "USERS.SYS", kDropUsersSys},
    {NameTest::kEndsWith, "DOOR32.SYS", kDropDoor32},
    {NameTest::kEndsWith, "DOOR.SYS", kDropDoorSys},
    {NameTest::kEndsWith, "CALLINFO.BBS", kDropCallInfo},
    {NameTest::kLastTwelveContain, "DORINFO", kDropDorInfo},
    {NameTest::kEndsWith, "SFDOORS.DAT", kDropSfDoors},
    {NameTest::kEndsWith, "USERINFO.DAT", kDropUserInfo},
    {NameTest::kEndsWith, "GTUSER.BBS", kDropGtUser},
    {NameTest::kEndsWith, "TRIBBS.SYS", kDropTriBbs},
};

constexpr std::size_t kUserInfoNameLength = 12;  // "USERINFO.DAT"

// Never returns: after the message and a three-second pause it throws DoorExit.
[[noreturn]] void ConfigurationError(Door& door) {
  door.console.Bell();
  ShowLocalLine(door, "");
  ShowLocalLine(door, "Configuration error!  You must specify the path to one of the following:");
  ShowLocalLine(door, "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  ShowLocalLine(door, "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS");
  PauseSeconds(door, 3);
  throw DoorExit{0};
}

// Unlike the configuration error, this returns after the pause, and the door carries on without
// the file written.
void WritingError(Door& door) {
  ClearLocalScreen(door);
  door.console.Bell();
  BigText(door, "ERROR!", "#", 8, 20, MakeAttribute(31, 4));
  ShowLocalText(door, 20, 20, "Error writing System File!!");
  PauseSeconds(door, 4, true);
}

// The DOOR.SYS a USERINFO.DAT comes with is read first, from the same directory.
void ReadUserInfoWithDoorSys(Door& door) {
  std::string userInfoPath = door.state.DropFilePath;
  // The last twelve characters are replaced with DOOR.SYS, so "C:\BBS\USERINFO.DAT" becomes
  // "C:\BBS\DOOR.SYS". The path is put back before ReadUserInfo, so that reader and later writes
  // use the USERINFO.DAT path.
  door.state.DropFilePath =
      userInfoPath.substr(0, userInfoPath.size() - kUserInfoNameLength) + "DOOR.SYS";
  ReadDoorSys(door);
  door.state.DropFilePath = userInfoPath;
  ReadUserInfo(door);
}

bool OpensForReading(const Door& door, const std::string& dosPath) {
  auto path = ResolveDosPath(TrimBlanks(dosPath), door.directory);
  if (!path) return false;
  // O_NONBLOCK keeps the open from waiting on a FIFO, and the fstat then rejects anything that is
  // not a regular file.
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace

int DropFileKindForPath(const std::string& dropFilePath) {
  std::string_view path = dropFilePath;
  // Entries are tried in table order and the first match wins. For the DORINFO test, a path
  // shorter than twelve characters is searched in full.
  for (const auto& entry : kKindsByName) {
    if (entry.test == NameTest::kEndsWith) {
      // The comparison is case-sensitive, so a lower-case file name matches no kind and leads to
      // the configuration error.
      if (path.ends_with(entry.name)) return entry.kind;
    } else if (path.substr(path.size() > 12 ? path.size() - 12 : 0).find(entry.name) !=
               std::string_view::npos) {
      return entry.kind;
    }
  }
  return kDropNone;
}

bool DropFileIsGtUser(const std::string& dropFilePath) {
  return DropFileKindForPath(dropFilePath) == kDropGtUser;
}

void CheckDropFile(Door& door, const std::string& dosPath, int16_t location) {
  // On failure the sysop sees a message for four seconds, then ThrowDoorError receives
  // kFileNotFound and the caller's location.
  if (OpensForReading(door, dosPath)) return;
  ClearLocalScreen(door);
  door.console.Bell();
  ShowLocalText(door, 19, 20, "Error reading System File!!");
  PauseSeconds(door, 4, true);
  ThrowDoorError(kFileNotFound, location);
}

void ReadDropFile(Door& door) {
  switch (DropFileKindForPath(door.state.DropFilePath)) {
    case kDropPcboardSys:
      return ReadPcboardSys(door);
    case kDropUsersSys:
      return ReadUsersSys(door);
    case kDropDoor32:
      return ReadDoor32(door);
    case kDropDoorSys:
      return ReadDoorSys(door);
    case kDropCallInfo:
      return ReadCallInfo(door);
    case kDropDorInfo:
      return ReadDorInfo(door);
    case kDropSfDoors:
      return ReadSfDoors(door);
    case kDropUserInfo:
      return ReadUserInfoWithDoorSys(door);
    case kDropGtUser:
      return ReadGtUser(door);
    case kDropTriBbs:
      return ReadTriBbs(door);
    default:
      // A name that matches no kind ends the door through ConfigurationError, which does not
      // return.
      ConfigurationError(door);
  }
}

void WriteDropFile(Door& door) {
  // The stored kind is used rather than the path, so the writer matches whichever reader ran last.
  switch (door.state.DropFileKind) {
    case kDropPcboardSys:
      return WritePcboardSys(door);
    case kDropUsersSys:
      return WriteUsersSys(door);
    case kDropDoorSys:
      return WriteDoorSys(door);
    case kDropCallInfo:
      return WriteCallInfo(door);
    case kDropDorInfo:
      return WriteDorInfo(door);
    case kDropSfDoors:
      return WriteSfDoors(door);
    case kDropUserInfo:
      return WriteUserInfo(door);
    case kDropTriBbs:
      return WriteTriBbs(door);
    case 5:
    case kDropGtUser:
    case kDropDoor32:
      return;  // read only: the board keeps its own copy
    default:
      // Any other kind gets the writing-error notice, and no file is written.
      WritingError(door);
  }
}

}  // namespace mm
