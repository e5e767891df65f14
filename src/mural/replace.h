#pragma once
// The "R" choice: the owner of a slot puts a new picture in place of the old one.
#include "lintel/record/door.h"
#include "mural/gallery.h"

namespace mm {

void ReplacePicture(Door& door, Gallery& gallery);
// Logs the failed attempt and shows the warning screen; the caller goes back to the menu.
void FailedPasswordResponse(Door& door, double slotValue);

}  // namespace mm
