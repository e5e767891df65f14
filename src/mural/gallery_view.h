#pragma once
// The list of all 80 slots, picking a slot from it, and the "C" choice that shows one
// slot's picture.
#include <string>
#include <string_view>

#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

void ShowGalleryList(Door& door, const Gallery& gallery);
void ViewPicture(Door& door, Gallery& gallery);

// The slot a numeric answer names, or 0 when it names none of the `loadedCount` records.
int ChosenSlot(const std::string& answer, int loadedCount);
// Reads the gallery afresh, draws the list and asks `prompt` until the answer names a record
// (its slot) or is Enter alone (0). A number that names no record is told so.
int PickShownSlot(Door& door, Gallery& gallery, std::string_view prompt);
// A slot the caller picked holds another record now; the caller is told so.
void ShowGalleryChanged(Door& door);
// The answer names no record.
void ShowNoPicture(Door& door);
// A short notice on a cleared screen, then Enter.
void ShowSorry(Door& door, std::string_view text);

// The picture file of a slot: its number in decimal, in the gallery directory.
std::string PictureName(int slot);

}  // namespace mm
