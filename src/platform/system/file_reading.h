#pragma once
// Reading a file the door did not write itself: never waiting on a FIFO or a device, never
// taking more than a cap, and for the gallery's own files never going through a link.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace mm {

enum class Links { kFollow, kRefuse };
enum class PastCap { kError, kCut };

struct ReadRule {
  std::size_t cap;
  Links links;
  PastCap pastCap;
};

// A board's file (configuration, drop file, PCBDAT): linked files are the board's choice.
inline constexpr ReadRule kBoardFileRule{std::size_t{1} << 20, Links::kFollow, PastCap::kError};
// A gallery list (mural.dat, voters.dat): never a link, and well past any honest size.
inline constexpr ReadRule kGalleryListRule{std::size_t{8} << 20, Links::kRefuse, PastCap::kError};

// Error numbers for a file that is there but must not be read.
inline constexpr int16_t kNotARegularFile = 54;  // "Bad File Mode"
inline constexpr int16_t kFileTooLarge = 14;     // "Out of String Space"

// Opens `path` with `flags` (O_CREAT creates it 0644 less the umask) without waiting on a
// FIFO or a device, and checks it is a regular file. Returns the descriptor (close-on-exec).
// Throws DoorError: errno-mapped when it cannot be opened, kNotARegularFile otherwise.
int OpenRegular(const std::filesystem::path& path, int flags, int16_t location);

// Opens `path` for reading without blocking and checks it is a regular file (and, with
// Links::kRefuse, not a link). Returns the descriptor (close-on-exec).
// Throws DoorError: errno-mapped when it cannot be opened, kNotARegularFile otherwise.
int OpenRegularFile(const std::filesystem::path& path, Links links, int16_t location);

// Up to `rule.cap` bytes of the file; a longer one is an error (PastCap::kError) or cut at
// the cap. Throws DoorError as OpenRegularFile does, kFileTooLarge past the cap.
std::string ReadRegularFile(const std::filesystem::path& path, const ReadRule& rule,
                            int16_t location);

}  // namespace mm
