#pragma once
// What the caller's terminal has told the door about itself: telnet options where the client
// offers them (NAWS, TTYPE) and the terminal probe. Zero or empty while unknown.
#include <string>

namespace mm {

struct CallerTerminal {
  int rows = 0, columns = 0;       // screen size; 0 while unknown
  std::string type;                // the telnet terminal type as the client sent it
  bool brightBackgrounds = false;  // speaks CTerm's bright-background mode
  std::string attributes;          // its answer to the device-attributes request (ESC [ c)

  // The screen's rows as learned, or a PC's 25.
  int ScreenRows() const { return rows >= 2 ? rows : 25; }
};

}  // namespace mm
