#pragma once
// The caller's screen as the door's output drew it, read back row by row.
#include <string>
#include <vector>

#include "e2e/sysop_terminal.h"
#include "support/door_process.h"

namespace mm::test {

// Where the door's output stands now (the start of what comes next).
inline std::size_t OutputMark(const DoorProcess& door) {
  return door.Output().size() - door.SinceMark().size();
}

// The caller's screen drawn by the door's output from `from` on; row 1 is entry 0.
inline std::vector<std::string> ScreenRows(const DoorProcess& door, std::size_t from) {
  std::vector<std::string> rows;
  std::string screen = InterpretAnsi(door.Output().substr(from));
  for (std::size_t start = 0; start < screen.size();) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

}  // namespace mm::test
