#pragma once
// Telnet option negotiation for the server's end, as RFC 1143 has it: each side of each
// option is NO, YES, or waiting for the answer to a request, so a request is answered once
// and an answer is never answered again. Offers the server does not take are refused.
// The server takes BINARY, SUPPRESS-GO-AHEAD and ECHO for itself, and from the client
// BINARY and SUPPRESS-GO-AHEAD, plus window size (NAWS) and terminal type (TTYPE) when it
// learns the caller's terminal.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mm {

namespace telnet {
inline constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
inline constexpr unsigned char kSb = 250, kSe = 240;
inline constexpr unsigned char kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
inline constexpr unsigned char kTerminalType = 24, kWindowSize = 31;
}  // namespace telnet

class TelnetOptions {
 public:
  // `learnsTerminal`: asks for and takes NAWS and TTYPE; otherwise refuses them.
  explicit TelnetOptions(bool learnsTerminal) : learnsTerminal_(learnsTerminal) {}

  // The requests that open the conversation: DO NAWS and DO TTYPE when the terminal is
  // learned; nothing otherwise (the server's own options are offered by whoever speaks first).
  std::string Opening();
  // Asks the client to turn `option` on at its side (DO), or offers it at ours (WILL).
  void AskClient(unsigned char option, std::string& reply);
  void Offer(unsigned char option, std::string& reply);

  // A WILL, WONT, DO or DONT for `option` arrived; what to send back is appended to `reply`.
  void Command(unsigned char verb, unsigned char option, std::string& reply);
  // The body of a sub-negotiation, between IAC SB and IAC SE, with doubled IACs undone.
  void Subnegotiation(std::string_view body, std::string& reply);

  // What the client said about its terminal: 0 and empty while it has not.
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  const std::string& TerminalType() const { return terminalType_; }
  // True once after something new was learned.
  bool TakeNews();

 private:
  enum class State : uint8_t { kOff, kOn, kWantOff, kWantOn };
  bool ClientMayEnable(unsigned char option) const;
  bool ServerEnables(unsigned char option) const;
  void ClientNowEnables(unsigned char option, std::string& reply);

  bool learnsTerminal_;
  std::array<State, 256> client_{};  // the client's side of each option (its WILL)
  std::array<State, 256> server_{};  // ours (our WILL)
  int rows_ = 0, columns_ = 0;
  std::string terminalType_;
  bool news_ = false;
};

}  // namespace mm
