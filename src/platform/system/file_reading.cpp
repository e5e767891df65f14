/*
 * Opens files only after checking they are regular, and reads them into memory up to a cap.
 * OpenRegular adds non-blocking, no-controlling-terminal and close-on-exec flags, so a FIFO or a
 * device cannot hold up the open. OpenRegularFile adds refusal of links. ReadRegularFile reads in
 * 64 KiB chunks until end of file or the cap. Each path that throws after a successful open closes
 * the descriptor first.
 */
#include "platform/system/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/file_error.h"

namespace mm {

int OpenRegular(const std::filesystem::path& path, int flags, int16_t location) {
  // O_NONBLOCK keeps open() from waiting on a FIFO with no writer; the 0644 mode only matters when
  // `flags` carries O_CREAT.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, location, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    ThrowDoorError(kNotARegularFile, location);
  }
  return fd;
}

int OpenRegularFile(const std::filesystem::path& path, Links links, int16_t location) {
  return OpenRegular(path, O_RDONLY | (links == Links::kRefuse ? O_NOFOLLOW : 0), location);
}

std::string ReadRegularFile(const std::filesystem::path& path, const ReadRule& rule,
                            int16_t location) {
  int fd = OpenRegularFile(path, rule.links, location);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // One byte past the cap tells a file of exactly the cap from a longer one.
    std::size_t room = rule.cap + 1 - bytes.size();
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ThrowErrno(err, location);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // With a cap of 10 and an 11-byte file, room starts at 11 and one read takes all 11 bytes. The
    // size then exceeds the cap, so the file is refused or cut back to 10. Room never reaches
    // zero, because the loop leaves as soon as the size passes the cap.
    if (bytes.size() > rule.cap) {
      ::close(fd);
      if (rule.pastCap == PastCap::kError) ThrowDoorError(kFileTooLarge, location);
      bytes.resize(rule.cap);
      return bytes;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace mm
