#pragma once
// What the drop-file readers keep in memory for their writers: the PCBoard record images,
// so that the bytes the door does not know go back exactly as they were read.
#include <cstdint>
#include <string>
#include <vector>

namespace mm {

struct DropFileMemory {
  std::vector<uint8_t> pcboardSys;     // PCBOARD.SYS as read
  std::vector<uint8_t> usersRecord;    // the caller's record of the PCBoard users file
  std::vector<uint8_t> usersSysImage;  // USERS.SYS as read (258 or 285 bytes)
  std::string pcboardSysPath;          // where the images came from (resolved on disk)
  std::string usersFilePath;
  std::string usersSysPath;
  long usersRecordNumber = 0;  // the record the users-file image came from
};

}  // namespace mm
