#pragma once
// What the caller's terminal has told the door about itself: telnet options where the client
// offers them (NAWS, TTYPE) and the terminal probe. Zero or empty while unknown.
#include <string>

namespace mm {

struct CallerTerminal {
  int rows = 0, columns = 0;       // screen size; 0 while unknown
  std::string type;                // the telnet terminal type as the client sent it
  bool brightBackgrounds = false;  // speaks CTerm's bright-background mode
};

}  // namespace mm
