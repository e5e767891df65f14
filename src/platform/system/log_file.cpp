/*
 * Appends entries to a log under an exclusive flock on the log itself, choosing what to write from
 * the file's size. The tail is read with pread to see whether the full note is already last in the
 * file, and if so nothing more is written. Failures come back as door error numbers, not
 * exceptions.
 */
#include "platform/system/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/door_error.h"
#include "platform/system/file_reading.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

// True only when the file's last text.size() bytes equal `text`; an empty text or a shorter file
// never matches.
bool EndsWith(int fd, std::size_t size, std::string_view text) {
  if (text.empty() || size < text.size()) return false;
  std::string tail(text.size(), '\0');
  ssize_t n = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - text.size()));
  return n == static_cast<ssize_t>(text.size()) && tail == text;
}

}  // namespace

int16_t AppendToLogFile(const std::filesystem::path& path, std::string_view entry,
                        std::string_view fullNote, std::size_t cap) {
  int fd = ::open(path.c_str(),
                  O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0644);
  // With O_NOFOLLOW, a link at the log's name makes this open fail.
  if (fd < 0) return ErrorNumberFromErrno(errno);
  int16_t result = 0;
  struct stat info {};
  // The log's own lock (not the gallery's) keeps two nodes from both taking the last room.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = kNotARegularFile;
  } else {
    auto size = static_cast<std::size_t>(info.st_size);
    std::string_view text = entry;
    // With cap 100, size 80, entry 15 and note 10, the total 105 exceeds 100 while 80+10 fits, so
    // the note is written. The next call finds the note at the end and writes nothing. At size 95
    // not even the note fits, so nothing is written.
    if (EndsWith(fd, size, fullNote)) {
      text = {};
    } else if (size + entry.size() + fullNote.size() > cap) {
      text = size + fullNote.size() <= cap ? fullNote : std::string_view();
    }
    if (int err = WriteFully(fd, text); err != 0) {
      result = ErrorNumberFromErrno(err);
    } else if (!text.empty() && ::fsync(fd) != 0) {
      result = ErrorNumberFromErrno(errno);
    }
  }
  ::close(fd);
  return result;
}

}  // namespace mm
