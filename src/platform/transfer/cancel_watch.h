#pragma once
// The caller's way out of a file transfer: five Ctrl-X in a row, which every protocol's
// sender also sends to give up. Watched over every byte from the line, so it must cost
// next to nothing on a transfer's bulk.
#include <cstddef>
#include <string_view>

namespace mm {

inline constexpr char kCancelKey = 0x18;
inline constexpr int kCancelRun = 5;

// Where two Ctrl-X stand side by side at or after `from`, or the last byte when it is a
// Ctrl-X (a pair may span reads); npos when neither.
std::size_t NextCancelPair(std::string_view bytes, std::size_t from);

// Five Ctrl-X in a row, counted across the pieces the line hands over.
class CancelWatch {
 public:
  // True once the run is complete within or before the end of `bytes`.
  bool Seen(std::string_view bytes);

 private:
  int run_ = 0;
};

}  // namespace mm
