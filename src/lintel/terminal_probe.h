#pragma once
#include <optional>
#include <string_view>

#include "call/door.h"

namespace mm {

// Asks the caller's terminal for its cursor position; an answer means ANSI. Each attempt
// waits up to 2 seconds, less once a whole answer has come; what is left is discarded.
// Unless MURAL_CALLER_CHARSET names the caller's character set, a character printed before
// the request tells a UTF-8 terminal from a code page 437 one by the column it reports.
// A terminal that reported its position is then asked for its device attributes (CTerm's
// answer means bright backgrounds) and, from the far corner, its screen size where telnet
// gave none; the cursor goes back to the row it reported.
void DetectTerminal(Door& door);

struct CursorPosition {
  int row = 1, column = 1;
};
// The first whole cursor position report in `bytes`.
std::optional<CursorPosition> ReportedPosition(std::string_view bytes);
// True when `bytes` hold a whole cursor position report: ESC [ row ; column R.
bool HoldsCursorReport(std::string_view bytes);
// The column of the first whole cursor position report in `bytes`.
std::optional<int> ReportedColumn(std::string_view bytes);

}  // namespace mm
