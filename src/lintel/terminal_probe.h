#pragma once
#include <string_view>

#include "lintel/record/door.h"

namespace mm {

// Asks the caller's terminal for its cursor position; an answer means ANSI. Each attempt
// waits up to 2 seconds, less once a whole answer has come; what is left is discarded.
void DetectTerminal(Door& door);

// True when `bytes` hold a whole cursor position report: ESC [ row ; column R.
bool HoldsCursorReport(std::string_view bytes);

}  // namespace mm
