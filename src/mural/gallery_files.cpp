#include "mural/gallery_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::filesystem::path GallerySubfolder(const std::filesystem::path& dir, std::string_view name,
                                       int16_t location) {
  auto folder = GalleryPath(dir, name);
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) ThrowFileError(errno, location, folder);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) ThrowFileError(errno, location, folder);
  if (!S_ISDIR(info.st_mode)) ThrowFileError(ENOTDIR, location, folder);
  return folder;
}

namespace {

// The longest pause between two tries at a lock another holds.
constexpr int kMostLockPauseMillis = 50;

bool HeldByAnother(int err) { return err == EAGAIN || err == EACCES || err == EINTR; }

}  // namespace

GalleryLock::GalleryLock(const std::filesystem::path& dir, Mode mode,
                         const std::function<void()>& whileWaiting)
    : mode_(mode) {
  auto path = GalleryPath(dir, kGalleryLockName);
  fd_ = OpenGalleryFileForWriting(path, O_RDWR, kLocGalleryLock);
  struct flock lock {};
  lock.l_type = mode == kShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  auto fail = [this, &path](int err) {
    ::close(fd_);
    ThrowFileError(err, kLocGalleryLock, path);
  };
  if (!whileWaiting) {
    while (::fcntl(fd_, F_SETLKW, &lock) != 0) {
      if (errno != EINTR) fail(errno);
    }
    return;
  }
  // F_SETLKW would sit through the signals that end a call (their handler restarts it), so
  // the wait is made of tries; a signal ends the pause between two at once.
  int pauseMillis = 1;
  while (::fcntl(fd_, F_SETLK, &lock) != 0) {
    if (!HeldByAnother(errno)) fail(errno);
    try {
      whileWaiting();
    } catch (...) {
      ::close(fd_);
      throw;
    }
    ::poll(nullptr, 0, pauseMillis);
    pauseMillis = std::min(pauseMillis * 2, kMostLockPauseMillis);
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
