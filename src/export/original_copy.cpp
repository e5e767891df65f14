/*
 * Copies each uploaded picture into the export folder under a name taken from its content: "a-",
 * then ContentHash of the bytes, then ".ans". CopyOriginal uses Holds to check whether that name
 * already holds exactly those bytes, and writes through WriteFreshFile only when it does not.
 * IsOriginalName lets the export recognise these files when it removes old ones.
 */
#include "export/original_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "mural/admin/gallery_journal.h"
#include "mural/gallery_files.h"
#include "platform/system/fresh_file.h"

namespace mm {
namespace {

constexpr std::string_view kOriginalPrefix = "a-";
constexpr std::string_view kOriginalSuffix = ".ans";

// Whether `path` is a regular file (not a link to one) holding exactly `bytes`.
bool Holds(const std::filesystem::path& path, std::string_view bytes) {
  // With O_NOFOLLOW a symbolic link at the name fails to open and so counts as not holding the
  // bytes. O_NONBLOCK keeps a FIFO there from stalling the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) == bytes.size();
  // The buffer is only allocated once the type and size already match; a short or failed read
  // makes the result false.
  std::string found(same ? bytes.size() : 0, '\0');
  std::size_t got = 0;
  while (same && got < found.size()) {
    ssize_t n = ::read(fd, found.data() + got, found.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) same = false;
    got += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ::close(fd);
  return same && found == bytes;
}

}  // namespace

std::string OriginalName(std::string_view bytes) {
  return std::string(kOriginalPrefix) + ContentHash(bytes) + std::string(kOriginalSuffix);
}

bool IsOriginalName(std::string_view fileName) {
  return fileName.starts_with(kOriginalPrefix) && fileName.ends_with(kOriginalSuffix);
}

std::string CopyOriginal(const std::filesystem::path& outDir, std::string_view bytes,
                         bool& written) {
  std::string name = OriginalName(bytes);
  // A missing file, a link or any mismatch in size or content leads to a rewrite.
  written = !Holds(outDir / name, bytes);
  if (written) WriteFreshFile(outDir, name, bytes, kLocPicture);
  return name;
}

}  // namespace mm
