/*
 * Makes and cleans the private upload directories and picks the received file. Each directory is
 * held by an exclusive flock on its own descriptor from creation until Remove.
 * StaleUploadDirectories takes the same lock without waiting, so it passes over live directories
 * and removes the rest. ChooseReceivedFile prefers the name the kernel saw made first, then a
 * case-blind match of the upload name, then the entry changed earliest. It then checks that the
 * entry is a regular file within the size limit and gives it the plain data mode.
 */
#include "platform/transfer/transfer_directory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace mm {
namespace {

// Only A to Z are folded; every other byte must match exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// An exclusive flock on the directory itself; -1 when another process holds it.
int LockDirectory(const std::filesystem::path& dir, bool wait) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

UploadDirectory::UploadDirectory(const std::filesystem::path& gallery) {
  // A cleaner on another node may take a directory between mkdtemp and our lock; then the
  // directory is gone by the time we hold it, and we simply make another.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // mkdtemp fills the trailing XXXXXX in place and creates the directory mode 0700, so pattern
    // becomes the directory's path.
    std::string pattern = (gallery / (std::string(kUploadDirectoryPrefix) + "XXXXXX")).string();
    // path_ stays empty, and errno keeps mkdtemp's reason.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    int fd = LockDirectory(pattern, true);
    struct stat st {};
    // A link count of zero means the directory was removed before the lock was won, so holding it
    // would guard nothing.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      path_ = pattern;
      lockFd_ = fd;
      return;
    }
    if (fd >= 0) ::close(fd);
  }
  // Three directories were lost in a row.
  errno = EAGAIN;
}

UploadDirectory::UploadDirectory(UploadDirectory&& other) noexcept
    : path_(std::exchange(other.path_, {})), lockFd_(std::exchange(other.lockFd_, -1)) {}

UploadDirectory& UploadDirectory::operator=(UploadDirectory&& other) noexcept {
  if (this != &other) {
    // The target's own directory goes first, so assigning over a live one does not leave it
    // behind.
    Remove();
    path_ = std::exchange(other.path_, {});
    lockFd_ = std::exchange(other.lockFd_, -1);
  }
  return *this;
}

void UploadDirectory::Remove() {
  if (!path_.empty()) {
    std::error_code ec;
    // Errors land in ec and are ignored, so a partly removed directory is not reported.
    std::filesystem::remove_all(path_, ec);  // never follows links
    path_.clear();
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

std::vector<std::filesystem::path> StaleUploadDirectories(const std::filesystem::path& gallery,
                                                          bool remove) {
  std::error_code ec;
  std::vector<std::filesystem::path> candidates, stale;
  for (const auto& entry : std::filesystem::directory_iterator(gallery, ec)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(kUploadDirectoryPrefix)) continue;
    // is_directory follows links, so the is_symlink test keeps a link named like an upload
    // directory from being taken.
    if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    candidates.push_back(entry.path());
  }
  for (const auto& dir : candidates) {
    // Not waiting keeps a cleaner from stalling behind a running transfer.
    int fd = LockDirectory(dir, false);
    if (fd < 0) continue;  // a live transfer on another node
    stale.push_back(dir);
    if (remove) std::filesystem::remove_all(dir, ec);
    ::close(fd);
  }
  return stale;
}

void CleanStaleUploadDirectories(const std::filesystem::path& gallery) {
  StaleUploadDirectories(gallery, true);
}

ReceivedFile ChooseReceivedFile(const std::filesystem::path& directory, std::string_view uploadName,
                                int64_t sizeLimit, const std::optional<std::string>& firstMade) {
  std::error_code ec;
  std::filesystem::path named, first;
  if (firstMade) named = directory / *firstMade;
  std::tuple<time_t, long, ino_t> firstOrder{};
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    // When the kernel named the first entry, the scan is skipped entirely.
    if (firstMade) break;
    if (SameNameIgnoringCase(entry.path().filename().string(), uploadName)) named = entry.path();
    // A receiver closes one file before it creates the next, so the first file's last
    // change comes first; within one tick of the file clock, the older inode.
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    std::tuple<time_t, long, ino_t> order{st.st_ctim.tv_sec, st.st_ctim.tv_nsec, st.st_ino};
    // Tuples compare field by field: (100 s, 5 ns, inode 40) and (100 s, 5 ns, inode 12) tie on
    // time, so inode 12 wins.
    if (first.empty() || order < firstOrder) {
      first = entry.path();
      firstOrder = order;
    }
  }
  // With no name match, the earliest entry is taken.
  if (named.empty()) named = first;
  if (named.empty()) return {ReceivedFileChoice::kNothing, {}};
  struct stat st {};
  // lstat judges a symbolic link itself, so a link is refused rather than followed.
  if (::lstat(named.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return {ReceivedFileChoice::kNotRegular, {}};
  }
  if (st.st_size > sizeLimit) return {ReceivedFileChoice::kTooLarge, {}};
  // The mode is set through a descriptor opened without following links, so an entry swapped for a
  // link after the lstat fails here.
  if (!MakePlainDataFile(named)) return {ReceivedFileChoice::kNotRegular, {}};
  return {ReceivedFileChoice::kChosen, named};
}

mode_t PlainDataMode() {
  // The umask can only be read by setting it, so it is set to 0 and put straight back. A mask of
  // 022 gives 0644, and 077 gives 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0644 & ~mask);
}

bool MakePlainDataFile(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps opening a FIFO from waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, PlainDataMode()) == 0;
  ::close(fd);
  return plain;
}

}  // namespace mm
