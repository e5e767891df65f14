#pragma once
// The launcher's side of telnet before the door takes the connection: the option
// negotiation it opens with, and the caller's name typed at its prompt.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line/telnet_options.h"

namespace mm {

// IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD, IAC DO BINARY, IAC WILL BINARY, each noted in
// `options` as asked, so the client's answers are not answered again.
std::string TelnetGreeting(TelnetOptions& options);

inline constexpr std::string_view kNamePrompt = "Your name: ";
inline constexpr std::size_t kMaxCallerName = 25;

// Takes the caller's bytes one at a time: telnet commands are skipped, printable ASCII is
// kept and echoed (up to kMaxCallerName), Backspace/Delete edits, other control characters
// and bytes above 126 are refused with a bell, and Enter (CR or LF) ends the line.
class NameReader {
 public:
  enum class Step { kMore, kDone };
  // `echo` receives what to send back to the caller.
  Step Take(unsigned char byte, std::string& echo);
  // The name with surrounding blanks removed; empty when nothing usable was typed.
  std::string Name() const;
  // Whether the line ended with CR, so an LF or NUL may follow.
  bool EndedWithCarriageReturn() const { return endedWithCr_; }
  void Reset() { *this = NameReader(); }

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };
  State state_ = State::kData;
  std::string typed_;
  bool endedWithCr_ = false;
};

}  // namespace mm
