#pragma once
// The "V" choice: vote once for a favourite picture, or see the counts.
#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

void VoteMenu(Door& door, Gallery& gallery);
void ShowResults(Door& door, const Gallery& gallery);

}  // namespace mm
