#pragma once
// The telnet byte stream on a caller's socket, without any I/O: incoming commands are
// taken out, option negotiations answered (the answers wait in Replies()), and outgoing 0xFF
// is escaped.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/telnet_options.h"

namespace mm {

inline constexpr unsigned char kTelnetIac = 255;

class TelnetDecoder {
 public:
  // `learnsTerminal`: takes the client's window size and terminal type (see TelnetOptions).
  explicit TelnetDecoder(bool learnsTerminal = false) : options_(learnsTerminal) {}

  // Appends the caller's data bytes found in `wire` to `out`. Sequences split across
  // calls are carried over. Outside transfer mode CR NUL and CR LF become one CR,
  // because terminals send either for the Enter key.
  void Decode(std::string_view wire, std::string& out);
  // In transfer mode bytes pass as sent; only the telnet escaping is undone.
  void SetTransferMode(bool on);
  bool TransferMode() const { return transferMode_; }

  TelnetOptions& Options() { return options_; }
  // What must be sent back for the negotiations decoded so far (raw telnet, not escaped).
  std::string TakeReplies();

 private:
  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };
  static constexpr std::size_t kLongestSubnegotiation = 64;
  void KeepSubnegotiationByte(char c);

  State state_ = State::kData;
  unsigned char verb_ = 0;
  std::string sub_;
  bool subTooLong_ = false;
  TelnetOptions options_;
  std::string replies_;
  bool transferMode_ = false;
  bool afterCr_ = false;
};

// Doubles every 0xFF so the far end reads it as data, not as a command.
std::string TelnetEncode(std::string_view data);

}  // namespace mm
