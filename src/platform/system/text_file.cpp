#include "platform/system/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/system/file_error.h"
#include "platform/system/file_reading.h"

namespace mm {

std::vector<std::string> SplitDosText(std::string_view bytes) {
  auto end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::vector<std::string> lines;
  std::string current;
  bool any = false;
  for (char c : bytes) {
    any = true;
    if (c == '\n') {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      lines.push_back(std::move(current));
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (any) {
    if (!current.empty() && current.back() == '\r') current.pop_back();
    lines.push_back(std::move(current));
  }
  return lines;
}

std::string ReadWholeFile(const std::filesystem::path& path, int16_t location) {
  return ReadRegularFile(path, kBoardFileRule, location);
}

std::vector<std::string> ReadDosTextLines(const std::filesystem::path& path, int16_t location) {
  return SplitDosText(ReadWholeFile(path, location));
}

int WriteFully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

void WriteThrough(int fd, const std::filesystem::path& workFile, const std::filesystem::path& path,
                  std::string_view bytes, int16_t location) {
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(workFile.c_str());
    ThrowFileError(err, location, path);
  };
  if (int err = WriteFully(fd, bytes); err != 0) fail(err);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(workFile.c_str());
    ThrowFileError(err, location, path);
  }
  if (::rename(workFile.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(workFile.c_str());
    ThrowFileError(err, location, path);
  }
  // The rename itself must survive a crash too.
  int dirFd = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, int16_t location) {
  // A board may link a node's file to its own: the file it names is the one to replace.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (ec) target = path;
  struct stat old {};
  bool existed = ::stat(target.c_str(), &old) == 0;
  std::random_device random;
  std::filesystem::path temp = target;
  temp += ".tmp" + std::to_string(::getpid()) + "." + std::to_string(random() % 100000);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, location, target);
  if (existed) {
    // The new file is the old one's: its mode, and its owner and group where the door may
    // (a door that may not give a file away may still keep its group).
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
      (void)groupOnly;
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      ThrowFileError(err, location, target);
    }
  }
  WriteThrough(fd, temp, target, bytes, location);
}

void ReplaceFileVia(const std::filesystem::path& workFile, const std::filesystem::path& path,
                    std::string_view bytes, int16_t location) {
  // Whatever sits at the work file's name (a leftover, or a link planted there) is removed,
  // never written through.
  if (::unlink(workFile.c_str()) != 0 && errno != ENOENT) {
    ThrowFileError(errno, location, workFile);
  }
  int fd = ::open(workFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFileError(errno, location, workFile);
  WriteThrough(fd, workFile, path, bytes, location);
}

void WriteDosTextAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines,
                        int16_t location) {
  std::string bytes;
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  WriteFileAtomic(path, bytes, location);
}

}  // namespace mm
