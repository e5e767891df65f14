#pragma once
#include <cstdint>

#include "call/door.h"

namespace mm {

// Time limit, keyboard inactivity and idle port re-initialisation; returns when the call may
// go on, otherwise ends it.
void CheckTime(Door& door, int32_t& lastKeySecond);
// Charges the time used so far and tells whether the caller's time is up (CheckTime would
// end the call).
bool TimeIsUp(Door& door);
// The carrier-loss handler: ends the call without farewell. Never returns.
[[noreturn]] void CarrierLost(Door& door);

}  // namespace mm
