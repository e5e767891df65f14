#pragma once
// The telnet byte stream on a caller's socket, without any I/O: incoming commands and
// option negotiations are taken out, and outgoing 0xFF is escaped.
#include <cstdint>
#include <string>
#include <string_view>

namespace mm {

inline constexpr unsigned char kTelnetIac = 255;

class TelnetDecoder {
 public:
  // Appends the caller's data bytes found in `wire` to `out`. Sequences split across
  // calls are carried over. Outside transfer mode CR NUL and CR LF become one CR,
  // because terminals send either for the Enter key.
  void Decode(std::string_view wire, std::string& out);
  // In transfer mode bytes pass as sent; only the telnet escaping is undone.
  void SetTransferMode(bool on);
  bool TransferMode() const { return transferMode_; }

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };
  State state_ = State::kData;
  bool transferMode_ = false;
  bool afterCr_ = false;
};

// Doubles every 0xFF so the far end reads it as data, not as a command.
std::string TelnetEncode(std::string_view data);

}  // namespace mm
