#pragma once
// Where the gallery's files live and the lock that lets several nodes share them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace mm {

inline constexpr std::string_view kGalleryFileName = "mural.dat";
inline constexpr std::string_view kGalleryBackupName = "Muralbak.dat";
inline constexpr std::string_view kVotersFileName = "voters.dat";
inline constexpr std::string_view kIntrusionLogName = "MURAL.KIK";
inline constexpr std::string_view kGalleryLockName = "mural.lck";

// Location codes reported with a failure of the gallery's files.
enum GalleryLocation : int16_t {
  kLocEnsureGallery = 100,
  kLocLoadGallery = 110,
  kLocAppendEntry = 120,
  kLocRecordVote = 130,
  kLocVoters = 140,
  kLocIntrusionLog = 150,
  kLocGalleryLock = 160,
  kLocPicture = 170,
  kLocPasswordFailures = 180,
};

// A gallery file name in `dir`: the existing entry whatever its case, else as spelt.
std::filesystem::path GalleryPath(const std::filesystem::path& dir, std::string_view name);

// A folder of the gallery's own inside it, made when missing: a link or a file planted at
// its name is refused (ENOTDIR), since whatever goes in would be carried out of the gallery.
std::filesystem::path GallerySubfolder(const std::filesystem::path& dir, std::string_view name,
                                       int16_t location);

// Holds the gallery lock of `dir` for its lifetime: shared for readers, exclusive for every
// read-modify-write. The lock is a whole-file fcntl lock on the lock file, so it is
// released by the kernel if the process dies.
//
// Without `whileWaiting` the wait for another holder sleeps in the kernel until the lock is
// free. With it the lock is tried again and again, with short pauses that a signal cuts
// off, and `whileWaiting` runs between tries; what it throws ends the wait.
class GalleryLock {
 public:
  enum Mode { kShared, kExclusive };
  GalleryLock(const std::filesystem::path& dir, Mode mode,
              const std::function<void()>& whileWaiting = {});
  ~GalleryLock();
  GalleryLock(const GalleryLock&) = delete;
  GalleryLock& operator=(const GalleryLock&) = delete;
  Mode mode() const { return mode_; }

 private:
  int fd_ = -1;
  Mode mode_;
};

// Whole-file helpers that report failures as DoorError with `location`. A gallery file is
// never opened through a link, and must be a regular file.
// Opens (creating it when missing) a gallery file with `flags` (O_RDWR, O_WRONLY|O_APPEND).
int OpenGalleryFileForWriting(const std::filesystem::path& path, int flags, int16_t location);
// The file's bytes, or "" when it does not exist.
std::string ReadIfPresent(const std::filesystem::path& path, int16_t location);
// Appends the bytes in one write and flushes them; creates the file when missing.
void AppendAndFlush(const std::filesystem::path& path, std::string_view bytes, int16_t location);

}  // namespace mm
