/*
 * Turns a failed start-up step into words: DescribeFailedStep finds the disk path for the step's
 * DOS name with PathForMessage, then asks ReasonFileFails why that path could not be used, falling
 * back to the caller's error text. PathForMessage tries the existing file, then the place the file
 * would be written, then a plain conversion. StandardErrorIsCallerLine decides separately whether
 * standard error shares a file with the caller's connection.
 */
#include "lintel/startup_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/dos_path.h"

namespace mm {
namespace {

// Two descriptors are the same file when device and inode match; false if either fstat fails.
bool SameFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  return ::fstat(first, &a) == 0 && ::fstat(second, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

std::filesystem::path PathForMessage(std::string_view dosPath, const std::filesystem::path& base) {
  if (auto found = ResolveDosPath(dosPath, base)) return *found;
  if (auto writable = DosPathForWriting(dosPath, base)) return *writable;
  // A folder on the way is missing: show the name as a Linux path.
  std::string plain(dosPath);
  // Drops a drive letter and turns backslashes into slashes, so "C:\NODE1\DOOR.SYS" becomes
  // "/NODE1/DOOR.SYS".
  if (plain.size() >= 2 && plain[1] == ':') plain.erase(0, 2);
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  return base / plain;
}

std::string ReasonFileFails(const std::filesystem::path& path, std::string_view fallback) {
  // O_NONBLOCK keeps a FIFO or device from blocking the open, and O_NOCTTY keeps a terminal from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  int statResult = ::fstat(fd, &info);
  ::close(fd);
  // A path that opens as a regular file gets the fallback text, since the file itself was
  // reachable.
  if (statResult == 0 && S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (statResult == 0 && !S_ISREG(info.st_mode)) return "not a regular file";
  return std::string(fallback);
}

std::string DescribeFailedStep(const StartupStep& step, const std::filesystem::path& base,
                               std::string_view fallbackReason) {
  std::filesystem::path path = PathForMessage(step.dosPath, base);
  return step.what + " \"" + step.configured + "\" (" + path.string() +
         "): " + ReasonFileFails(path, fallbackReason);
}

bool StandardErrorIsCallerLine(int callerDescriptor) {
  if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return true;  // nowhere to write
  // Negative descriptors are skipped, and standard error is never compared with itself.
  for (int line : {STDIN_FILENO, STDOUT_FILENO, callerDescriptor}) {
    if (line >= 0 && line != STDERR_FILENO && SameFile(STDERR_FILENO, line)) return true;
  }
  return false;
}

}  // namespace mm
