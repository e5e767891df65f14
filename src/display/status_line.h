#pragma once
// The sysop's two-row status area (rows 24 and 25 of the local screen) and the time
// accounting it runs every time it is drawn.
#include "call/door.h"

namespace mm {

// Recomputes MinutesInDoor, MinutesUsed and TimeLeftNow from the clock.
void UpdateTimeAccounting(Door& door);
// Recomputes the time fields; draws the normal page when the local display is on.
void DrawStatusLine(Door& door);
// Shows the key legend, or the normal page if the legend is showing.
void ToggleStatusHelp(Door& door);

}  // namespace mm
