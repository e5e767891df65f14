#pragma once
#include "lintel/record/door.h"

namespace mm {

// Asks the caller's terminal for its cursor position; an answer means ANSI.
void DetectTerminal(Door& door);

}  // namespace mm
