#pragma once
// The private directory one upload is received into, under the gallery directory, and the
// choice of the received file inside it.
//
// The directory is created mode 0700 with a recognisable name (".upload-XXXXXX") and held
// under an flock for as long as this object lives, so that a door starting on another node
// can tell a live transfer from one left behind by a killed door.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mm {

class UploadDirectory {
 public:
  UploadDirectory() = default;
  // Creates a fresh private directory under `gallery`; check Valid() (errno tells why not).
  explicit UploadDirectory(const std::filesystem::path& gallery);
  UploadDirectory(UploadDirectory&& other) noexcept;
  UploadDirectory& operator=(UploadDirectory&& other) noexcept;
  UploadDirectory(const UploadDirectory&) = delete;
  UploadDirectory& operator=(const UploadDirectory&) = delete;
  ~UploadDirectory() { Remove(); }

  bool Valid() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  // Removes the directory and whatever it holds; safe to call more than once.
  void Remove();

 private:
  std::filesystem::path path_;
  int lockFd_ = -1;
};

inline constexpr std::string_view kUploadDirectoryPrefix = ".upload-";

// Removes the private directories under `gallery` that no running door holds.
void CleanStaleUploadDirectories(const std::filesystem::path& gallery);
// The private directories no running door holds, removed as well when `remove` is set.
std::vector<std::filesystem::path> StaleUploadDirectories(const std::filesystem::path& gallery,
                                                          bool remove);

enum class ReceivedFileChoice { kChosen, kNothing, kNotRegular, kTooLarge };

struct ReceivedFile {
  ReceivedFileChoice choice = ReceivedFileChoice::kNothing;
  std::filesystem::path path;  // set when chosen
};

// The entry the kernel saw made first (`firstMade`, a batch's later files are never
// considered); without that, the file named `uploadName` (without regard to case), or else
// the entry whose last change came first. Symbolic links and anything else that is not a
// regular file are refused, and so is a file larger than `sizeLimit` bytes.
ReceivedFile ChooseReceivedFile(const std::filesystem::path& directory, std::string_view uploadName,
                                int64_t sizeLimit,
                                const std::optional<std::string>& firstMade = std::nullopt);

// The door's mode for a data file: 0644 less the umask, never execute, set-user-ID,
// set-group-ID, sticky or world-writable.
mode_t PlainDataMode();

// Gives the regular file `path` the plain data mode, without following a link. False when
// it is not a regular file or its mode cannot be set.
bool MakePlainDataFile(const std::filesystem::path& path);

}  // namespace mm
