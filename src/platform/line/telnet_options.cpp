/*
 * Keeps a state for each side of each option in client_ and server_, indexed by option byte.
 * Command moves these states and appends replies with Put. Requests the server starts itself
 * (AskClient, Offer, Opening) mark the option as wanted, so the answer that comes back is not
 * answered again. Once the client enables TTYPE a SEND request follows. Subnegotiation takes
 * window size and terminal type only for options that are on, and sets news_ for TakeNews.
 */
#include "platform/line/telnet_options.h"

namespace mm {
namespace {

using namespace telnet;

constexpr unsigned char kTypeIs = 0, kTypeSend = 1;
constexpr std::size_t kLongestType = 40;  // RFC 1010 names are at most 40 characters
constexpr int kMostRows = 1000, kMostColumns = 1000;

void Put(std::string& out, unsigned char verb, unsigned char option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

int Word(std::string_view body, std::size_t at) {
  // Big-endian 16-bit value from two bytes, so 0x00 0x50 gives 80.
  return static_cast<unsigned char>(body[at]) * 256 + static_cast<unsigned char>(body[at + 1]);
}

// Printable ASCII only: the type is logged and compared, never sent back.
std::string PlainType(std::string_view name) {
  std::string type;
  for (char c : name.substr(0, kLongestType)) {
    // One control or non-ASCII byte discards the whole name, not just that byte.
    if (c < 32 || c > 126) return {};
    type.push_back(c);
  }
  return type;
}

}  // namespace

bool TelnetOptions::ClientMayEnable(unsigned char option) const {
  if (option == kBinary || option == kSuppressGoAhead) return true;
  // NAWS and TTYPE are taken only while learning the terminal; any other option is refused with
  // DONT.
  return learnsTerminal_ && (option == kWindowSize || option == kTerminalType);
}

bool TelnetOptions::ServerEnables(unsigned char option) const {
  return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}

std::string TelnetOptions::Opening() {
  std::string out;
  if (learnsTerminal_) {
    AskClient(kWindowSize, out);
    AskClient(kTerminalType, out);
  }
  return out;
}

void TelnetOptions::AskClient(unsigned char option, std::string& reply) {
  // Only from off: a repeated request while waiting or on sends nothing.
  if (client_[option] != State::kOff) return;
  client_[option] = State::kWantOn;
  Put(reply, kDo, option);
}

void TelnetOptions::Offer(unsigned char option, std::string& reply) {
  if (server_[option] != State::kOff) return;
  server_[option] = State::kWantOn;
  Put(reply, kWill, option);
}

void TelnetOptions::ClientNowEnables(unsigned char option, std::string& reply) {
  client_[option] = State::kOn;
  if (option == kTerminalType) {
    // IAC SB TTYPE SEND IAC SE asks the client for its type name.
    const unsigned char send[] = {kIac, kSb, kTerminalType, kTypeSend, kIac, kSe};
    reply.append(reinterpret_cast<const char*>(send), sizeof send);
  }
}

void TelnetOptions::Command(unsigned char verb, unsigned char option, std::string& reply) {
  State& client = client_[option];
  State& server = server_[option];
  switch (verb) {
    case kWill:
      if (client == State::kOff) {
        if (ClientMayEnable(option)) {
          Put(reply, kDo, option);
          ClientNowEnables(option, reply);
        } else {
          Put(reply, kDont, option);
        }
      } else if (client == State::kWantOn) {
        // The client is answering our DO, so no DO goes back, but TTYPE still gets its SEND.
        ClientNowEnables(option, reply);
      } else if (client == State::kWantOff) {
        client = State::kOff;  // a WILL answering our DONT is the client's error; stay off
      }
      return;
    case kWont:
      // Only an enabled option is acknowledged with DONT; a WONT that answers our request, or
      // repeats one, needs no reply.
      if (client == State::kOn) Put(reply, kDont, option);
      client = State::kOff;
      return;
    case kDo:
      if (server == State::kOff) {
        if (ServerEnables(option)) {
          server = State::kOn;
          Put(reply, kWill, option);
        } else {
          Put(reply, kWont, option);
        }
      } else if (server == State::kWantOn) {
        server = State::kOn;
      } else if (server == State::kWantOff) {
        server = State::kOff;
      }
      return;
    case kDont:
      if (server == State::kOn) Put(reply, kWont, option);
      server = State::kOff;
      return;
    default:
      return;
  }
}

void TelnetOptions::Subnegotiation(std::string_view body, std::string& /*reply*/) {
  if (body.empty()) return;
  const auto option = static_cast<unsigned char>(body[0]);
  if (client_[option] != State::kOn) return;  // only what was agreed is taken
  if (option == kWindowSize && body.size() == 5) {
    // Body is option, width word, height word; for example 31 0 80 0 24 gives 80 columns and 24
    // rows.
    int columns = Word(body, 1), rows = Word(body, 3);
    // 0 means the client does not know; absurd sizes are not believed.
    rows_ = rows > 0 && rows <= kMostRows ? rows : 0;
    columns_ = columns > 0 && columns <= kMostColumns ? columns : 0;
    news_ = true;
  } else if (option == kTerminalType && body.size() > 1 &&
             static_cast<unsigned char>(body[1]) == kTypeIs) {
    // The bytes after IS are the name; a rejected name is stored empty but still counts as news.
    terminalType_ = PlainType(body.substr(2));
    news_ = true;
  }
}

bool TelnetOptions::TakeNews() {
  bool news = news_;
  news_ = false;
  return news;
}

}  // namespace mm
