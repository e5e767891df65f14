#pragma once
#include <string>

#include "call/door.h"

namespace mm {

// Fills the call record from the command-line tail, the configuration file and the drop
// file; opens the caller's line. Ends the program (throws DoorExit) on configuration errors.
void DoorStartup(Door& door, const std::string& commandLineTail);

}  // namespace mm
