/*
 * Finds a slot's picture in the gallery folder and reads it safely: the open refuses a link at the
 * final path component, and anything that is not a regular file gives no bytes. Reads are bounded
 * by a cap, so a huge file cannot fill memory.
 */
#include "mural/admin/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mural/gallery_view.h"

namespace mm {

std::filesystem::path PicturePath(const std::filesystem::path& dir, int slot) {
  return dir / PictureName(slot);
}

std::optional<std::string> ReadPictureBytes(const std::filesystem::path& path, std::size_t cap) {
  // O_NONBLOCK keeps the open from hanging on a FIFO. fstat then rejects any file that is not a
  // regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  // A read can go up to one buffer past the cap, so the result is cut back to `cap` bytes after
  // the loop.
  while (bytes.size() < cap) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (bytes.size() > cap) bytes.resize(cap);
  return bytes;
}

bool PictureExists(const std::filesystem::path& dir, int slot) {
  struct stat st {};
  // lstat is used so that a link at the picture's name does not count as a picture.
  return ::lstat(PicturePath(dir, slot).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace mm
