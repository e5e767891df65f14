#pragma once
// The list of all 80 slots and the "C" choice that shows one slot's picture.
#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

void ShowGalleryList(Door& door, const Gallery& gallery);
void ViewPicture(Door& door, Gallery& gallery);

// The slot a numeric answer names, or 0 when it names none of the `loadedCount` records.
int ChosenSlot(const std::string& answer, int loadedCount);
// The picture file of a slot: its number in decimal, in the gallery directory.
std::string PictureName(int slot);

}  // namespace mm
