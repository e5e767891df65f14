#pragma once
// The door's logs: appended to whole entries at a time, never through a link, and never past
// a size a flood of entries could push them to.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace mm {

inline constexpr std::size_t kLogFileCap = std::size_t{1} << 20;

// Appends `entry` in one write and flushes it, creating the log when missing. A log that
// cannot take the entry within `cap` bytes takes `fullNote` once instead, and nothing after
// it. Returns 0, or the door's error number when the log cannot be written (a link, not a
// regular file, an errno).
int16_t AppendToLogFile(const std::filesystem::path& path, std::string_view entry,
                        std::string_view fullNote, std::size_t cap = kLogFileCap);

}  // namespace mm
