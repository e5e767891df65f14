#pragma once
// Messages for the sysop on the local screen only: the caller's line is not open yet when
// a drop file is read, and the caller must not see the write-back failing at exit.
#include <string_view>

#include "call/door.h"

namespace mm {

void ClearLocalScreen(Door& door);
// Text at a row and column in light red on black.
void ShowLocalText(Door& door, int row, int column, std::string_view text);
// Text at the cursor, followed by a line end.
void ShowLocalLine(Door& door, std::string_view text);

}  // namespace mm
