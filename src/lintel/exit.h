#pragma once
#include <string>

#include "call/door.h"

namespace mm {

// Farewell (mode "Y"), drop-file write-back, port closed; throws DoorExit. Never returns.
[[noreturn]] void ExitDoor(Door& door, std::string mode);

}  // namespace mm
