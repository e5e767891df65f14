#pragma once
// The caller's way out of a file transfer: five Ctrl-X in a row, which every protocol's
// sender also sends to give up. Watched over every byte from the line, so it must cost
// next to nothing on a transfer's bulk.
//
// ZMODEM escapes every Ctrl-X inside its data, so there a run is always a cancel. XMODEM and
// YMODEM send a block's data as it is, and a picture's CP437 up arrows are Ctrl-X too, so
// there a run counts only where the sender would begin a block: SOH or STX, the block number
// and its complement, then 128 or 1024 data bytes and the checksum or CRC are passed over
// whole. The sender starts nothing until the receiver has answered (its request, ACK or NAK,
// each sent once the line is quiet or the block is in), so every answer puts the count back
// at a block's start, whatever was lost on the way.
#include <cstddef>
#include <string_view>

namespace mm {

inline constexpr char kCancelKey = 0x18;
inline constexpr int kCancelRun = 5;

enum class CancelFraming {
  kAnywhere,       // ZMODEM: a run counts wherever it stands
  kBetweenBlocks,  // XMODEM and YMODEM: only where a block would begin
};

// Where two Ctrl-X stand side by side at or after `from`, or the last byte when it is a
// Ctrl-X (a pair may span reads); npos when neither.
std::size_t NextCancelPair(std::string_view bytes, std::size_t from);

// Five Ctrl-X in a row, counted across the pieces the line hands over.
class CancelWatch {
 public:
  explicit CancelWatch(CancelFraming framing = CancelFraming::kAnywhere) : framing_(framing) {}
  // The caller's bytes in order. True once the run is complete within or before their end.
  bool Seen(std::string_view bytes);
  // What the receiver sent the caller, in order with the caller's bytes.
  void Answered(std::string_view receiverBytes);

 private:
  enum class Place { kBlockStart, kNumber, kComplement, kInBlock };

  bool SeenAnywhere(std::string_view bytes);
  bool SeenBetweenBlocks(std::string_view bytes);

  CancelFraming framing_;
  int run_ = 0;
  Place place_ = Place::kBlockStart;
  unsigned char number_ = 0;
  std::size_t dataSize_ = 0;    // of the block begun
  std::size_t blockLeft_ = 0;   // its data and check bytes still to come
  std::size_t checkBytes_ = 2;  // CRC-16, unless the receiver asked for checksums
  bool blockSeen_ = false;      // the check is settled by the first block
};

}  // namespace mm
