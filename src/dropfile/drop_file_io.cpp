#include "dropfile/drop_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dropfile/drop_text.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"
#include "platform/system/text_file.h"

namespace mm {

std::filesystem::path ResolveDropFile(const Door& door, const std::string& dosPath,
                                      int16_t location) {
  auto path = ResolveDosPath(TrimBlanks(dosPath), door.directory);
  if (!path) ThrowDoorError(kFileNotFound, location);
  return *path;
}

std::vector<std::string> ReadDropLines(const Door& door, const std::string& dosPath,
                                       std::size_t count, LineTrim trim, int16_t location) {
  auto lines = ReadDosTextLines(ResolveDropFile(door, dosPath, location), location);
  lines.resize(count);
  if (trim == LineTrim::kTrimmed) {
    for (auto& line : lines) line = TrimBlanks(line);
  }
  return lines;
}

namespace {

// A drop file with a second name (a board that hard-links each node's file to its own)
// must change under every name, and a rename would leave the other name on the old file.
// So the new bytes go into the same inode: the room for them is taken first, so a full
// disk fails before anything changes; then they are written over the old ones from the
// start, and only then is a longer old text cut off. A crash in the middle would leave old
// and new bytes mixed, which a rename avoids; but a rename here leaves the board's name on
// the old text every time.
bool WriteInPlaceWhenLinked(const std::filesystem::path& path, std::string_view bytes,
                            int16_t location) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink < 2) {
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(errno, location);
  auto fail = [&](int err) {
    ::close(fd);
    ThrowErrno(err, location);
  };
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) fail(errno);
  // Swapped for something else between the two looks: no in-place write then.
  if (opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) fail(EAGAIN);
  auto size = static_cast<off_t>(bytes.size());
  if (size > 0) {
    // A file system that cannot reserve room still takes the write.
    int err = ::posix_fallocate(fd, 0, size);
    if (err == ENOSPC || err == EDQUOT || err == EFBIG) fail(err);
  }
  if (int err = WriteFully(fd, bytes); err != 0) fail(err);
  if (::ftruncate(fd, size) != 0) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) ThrowErrno(errno, location);
  return true;
}

}  // namespace

void WriteDropLines(const Door& door, const std::string& dosPath,
                    const std::vector<std::string>& lines, int16_t location) {
  auto path = DosPathForWriting(TrimBlanks(dosPath), door.directory);
  if (!path) ThrowDoorError(kPathNotFound, location);
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  if (WriteInPlaceWhenLinked(*path, bytes, location)) return;
  WriteDosTextAtomic(*path, lines, location);
}

}  // namespace mm
