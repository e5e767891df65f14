/*
 * Creates files under random names and moves them into place by rename. The constructor keeps
 * drawing names until an exclusive create succeeds. The caller writes through fd(), then CommitAs
 * flushes, closes and renames, and clears path_ so the destructor no longer unlinks it. A
 * FreshFile dropped before committing, or after a commit that failed, has its file closed and
 * removed.
 */
#include "platform/system/fresh_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr std::string_view kFreshPrefix = ".fresh-";
constexpr int kCreateTries = 8;

}  // namespace

std::string UnguessableName(std::string_view prefix) {
  unsigned char random[16];
  std::size_t got = 0;
  while (got < sizeof random) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop goes on until all
    // 16 are filled.
    ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno, 0);
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  for (unsigned char byte : random) {
    // Each byte gives two digits, high nibble first, so 16 bytes make 32.
    name += kHex[byte >> 4];
    name += kHex[byte & 15];
  }
  return name;
}

FreshFile::FreshFile(const std::filesystem::path& dir, int16_t location)
    : dir_(dir), location_(location) {
  // Each EEXIST draws a new name. When tries reaches kCreateTries (the ninth attempt), the error
  // is thrown, and any other error is thrown at once.
  for (int tries = 0; fd_ < 0; ++tries) {
    path_ = dir_ / UnguessableName(kFreshPrefix);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0 && (errno != EEXIST || tries == kCreateTries)) ThrowErrno(errno, location_);
  }
}

FreshFile::~FreshFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

void FreshFile::CommitAs(std::string_view name) {
  auto fail = [&](int err) { ThrowErrno(err, location_); };
  // The data is flushed before the rename, so the final name does not appear ahead of its
  // contents.
  if (::fsync(fd_) != 0) fail(errno);
  int closing = ::close(fd_);
  fd_ = -1;
  if (closing != 0) fail(errno);
  // rename() takes the name itself: a link or FIFO there is replaced, not followed.
  if (::rename(path_.c_str(), (dir_ / std::string(name)).c_str()) != 0) fail(errno);
  // With the path cleared, the destructor leaves the committed file alone.
  path_.clear();
  // The folder is flushed so the rename persists; if it cannot be opened this is skipped, because
  // the file is already in place.
  int dirFd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

void WriteFreshFile(const std::filesystem::path& dir, std::string_view name,
                    std::string_view bytes, int16_t location) {
  FreshFile file(dir, location);
  // If writing fails, the throw leaves the FreshFile to its destructor, which removes the
  // half-written file.
  if (int err = WriteFully(file.fd(), bytes); err != 0) ThrowErrno(err, location);
  file.CommitAs(name);
}

}  // namespace mm
