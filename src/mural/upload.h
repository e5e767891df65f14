#pragma once
// The "U" choice: a new picture into the next free slot.
#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

void UploadPicture(Door& door, Gallery& gallery);

}  // namespace mm
