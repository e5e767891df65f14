#pragma once
#include "lintel/record/door.h"

namespace mm {

// Applies the sysop key table to LastKeyCode of a local key (time, level, switches, legend,
// chat, shell, display, end of call).
void ApplySysopKey(Door& door);

}  // namespace mm
