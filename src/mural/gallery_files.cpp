#include "mural/gallery_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/door_error.h"
#include "platform/dos_path.h"
#include "platform/text_file.h"

namespace mm {

std::filesystem::path GalleryPath(const std::filesystem::path& dir, std::string_view name) {
  if (auto path = DosPathForWriting(name, dir)) return *path;
  return dir / std::string(name);
}

GalleryLock::GalleryLock(const std::filesystem::path& dir, Mode mode) : mode_(mode) {
  auto path = GalleryPath(dir, kGalleryLockName);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) ThrowErrno(errno, kLocGalleryLock);
  struct flock lock {};
  lock.l_type = mode == kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd_);
    ThrowErrno(err, kLocGalleryLock);
  }
}

GalleryLock::~GalleryLock() {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0) ::close(fd_);
}

std::string ReadIfPresent(const std::filesystem::path& path, int16_t location) {
  if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return {};
  return ReadWholeFile(path, location);
}

void AppendAndFlush(const std::filesystem::path& path, std::string_view bytes, int16_t location) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno(errno, location);
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, location);
  }
  // A disk that fills up in the middle of the line must not leave half a record behind:
  // the next reader would take it, and the next append would run into its open quote.
  auto fail = [&](int err) {
    if (::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    ::close(fd);
    ThrowErrno(err, location);
  };
  if (int err = WriteFully(fd, bytes); err != 0) fail(err);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) ThrowErrno(errno, location);
}

}  // namespace mm
