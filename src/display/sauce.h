#pragma once
// The SAUCE record art editors append to a picture: after a Ctrl-Z, an optional comment
// block ("COMNT" and 64-byte lines), then 128 bytes starting "SAUCE00". Texts are CP437.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

inline constexpr std::size_t kSauceRecordSize = 128;

struct SauceRecord {
  std::string title, author, group;  // trimmed of blanks and NULs
  std::string date;                  // CCYYMMDD as written
  uint32_t fileSize = 0;
  uint8_t dataType = 0, fileType = 0;
  uint16_t info1 = 0, info2 = 0, info3 = 0, info4 = 0;
  uint8_t flags = 0;
  std::string font;                   // TInfoS, e.g. "IBM VGA"
  std::vector<std::string> comments;  // empty when the comment block is missing or damaged

  // Background colours 8 to 15 instead of blinking.
  bool IceColours() const { return (flags & 1) != 0; }
  // Columns the art was drawn for; 0 when the record does not say.
  int Columns() const;
  // Rows the art fills, for character art that says; 0 otherwise.
  int Rows() const;
};

struct SauceScan {
  std::optional<SauceRecord> record;
  // Length of the art itself: the bytes before the first Ctrl-Z, the comment block or the
  // record, whichever comes first.
  std::size_t artLength = 0;
  // Where the record ends: the size of the file without transfer padding after it.
  std::size_t recordEnd = 0;
};

// Finds the record at the end of `bytes`, or before what an X/YMODEM transfer padded the
// last block with (Ctrl-Z or NUL bytes, less than a block).
SauceScan ScanSauce(std::string_view bytes);

// How much of a received file to keep: up to the end of its SAUCE record, or up to and
// including the end-of-text Ctrl-Z when only padding follows it; the whole otherwise.
std::size_t LengthWithoutBlockPadding(std::string_view bytes);

}  // namespace mm
