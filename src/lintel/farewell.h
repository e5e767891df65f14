#pragma once
// The goodbye shown when a call ends normally: thanks for using the program, and the board's
// name while it reloads, centred on the caller's 80 columns.
#include <string_view>

#include "call/door.h"

namespace mm {

// Blanks before a line on a terminal that cannot centre: (80 - length) / 2 of the measure text
// (cut to 78 characters), halves rounded to the even number.
int FarewellMargin(std::string_view measureText);

void ShowFarewell(Door& door);

}  // namespace mm
