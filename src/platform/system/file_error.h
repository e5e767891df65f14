#pragma once
// A run-time failure on one named file: the door's error number as any DoorError, plus the
// file and the system's reason, so the sysop's tool can say which file and why.
#include <filesystem>
#include <string>

#include "platform/system/door_error.h"

namespace mm {

struct FileError : DoorError {
  FileError(int err, int16_t locationCode, std::filesystem::path path)
      : DoorError(ErrorNumberFromErrno(err), locationCode),
        systemError(err),
        file(std::move(path)) {}
  int systemError;
  std::filesystem::path file;
};

[[noreturn]] inline void ThrowFileError(int err, int16_t location,
                                        const std::filesystem::path& file) {
  throw FileError(err, location, file);
}

}  // namespace mm
