#pragma once
#include "call/door.h"

namespace mm {

// Waits n seconds without using the processor; a local key ends the wait early when
// `keyEndsPause` (the key is left for the next read). n <= 0 returns at once.
void PauseSeconds(Door& door, int seconds, bool keyEndsPause = false);

}  // namespace mm
