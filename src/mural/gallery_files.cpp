#include "mural/gallery_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/system/dos_path.h"
#include "platform/system/file_error.h"
#include "platform/system/file_reading.h"
#include "platform/system/text_file.h"

namespace mm {

std::filesystem::path GalleryPath(const std::filesystem::path& dir, std::string_view name) {
  if (auto path = DosPathForWriting(name, dir)) return *path;
  return dir / std::string(name);
}

GalleryLock::GalleryLock(const std::filesystem::path& dir, Mode mode) : mode_(mode) {
  auto path = GalleryPath(dir, kGalleryLockName);
  fd_ = OpenGalleryFileForWriting(path, O_RDWR, kLocGalleryLock);
  struct flock lock {};
  lock.l_type = mode == kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd_);
    ThrowFileError(err, kLocGalleryLock, path);
  }
}

GalleryLock::~GalleryLock() {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0) ::close(fd_);
}

int OpenGalleryFileForWriting(const std::filesystem::path& path, int flags, int16_t location) {
  return OpenRegular(path, flags | O_CREAT | O_NOFOLLOW, location);
}

std::string ReadIfPresent(const std::filesystem::path& path, int16_t location) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
  return ReadRegularFile(path, kGalleryListRule, location);
}

void AppendAndFlush(const std::filesystem::path& path, std::string_view bytes, int16_t location) {
  int fd = OpenGalleryFileForWriting(path, O_WRONLY | O_APPEND, location);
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
    ThrowFileError(err, location, path);
  };
  if (int err = WriteFully(fd, bytes); err != 0) fail(err);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) ThrowErrno(errno, location);
}

}  // namespace mm
