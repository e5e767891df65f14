#pragma once
// What a caller sees before the first main menu: the banner, arrows and credits, then help.
#include "call/door.h"

namespace mm {

void PlayIntro(Door& door);
void OfferHelp(Door& door);

}  // namespace mm
