/*
 * Draws the gallery list in four columns of twenty, turns a typed answer into a slot number, and
 * runs the view choice. PickShownSlot reloads the tables through LoadGallery before each drawing,
 * so the slot it returns is checked against a fresh loadedCount. ViewPicture then takes the shared
 * gallery lock, confirms with SlotStillHolds that the slot still carries the identity the list
 * showed, and reads the picture before letting the lock go. The two Sorry notices share
 * ShowSorry's cleared screen, centred line and Enter.
 */
#include "mural/gallery_view.h"

#include <array>
#include <optional>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "lintel/text_viewer.h"
#include "mural/call_gallery_lock.h"
#include "mural/gallery_store.h"
#include "mural/menu_screens.h"
#include "mural/number_text.h"

namespace mm {
namespace {

// Slots 1 to 20 fill the first column top to bottom, 21 to 40 the second, and so on; each column's
// name starts four places right of its number.
constexpr int kSlotsPerColumn = 20;
constexpr std::array<int, 4> kNumberColumns = {1, 19, 38, 57};
constexpr std::array<int, 4> kNameColumns = {5, 23, 42, 61};

struct SlotPlace {
  int row, group, indexInGroup;
};

// Slot 47 gives group (47-1)/20 = 2 and index 47-40 = 7, so row 8 in the third column; slot 20
// gives group 0, index 20, row 21, so rows run 2 to 21.
SlotPlace PlaceOf(int slot) {
  int group = (slot - 1) / kSlotsPerColumn;
  int index = slot - kSlotsPerColumn * group;
  return {index + 1, group, index};
}

// Fifteen colours, then the first five again.
int NumberColour(int indexInGroup) { return indexInGroup <= 15 ? indexInGroup : indexInGroup - 15; }

}  // namespace

void ShowGalleryList(Door& door, const Gallery& gallery) {
  ClearScreen(door, 0);
  for (int slot = 1; slot <= kGallerySlots; ++slot) {
    auto place = PlaceOf(slot);
    ColourPrint(door, PrintedNumber(slot), NumberColour(place.indexInGroup), 0, 0, 0, place.row,
                kNumberColumns[place.group], 0, 0, 0, 0);
  }
  for (int slot = 1; slot <= kGallerySlots; ++slot) {
    auto place = PlaceOf(slot);
    ColourPrint(door, std::string_view(gallery.names[slot]), 15, 0, 0, 0, place.row,
                kNameColumns[place.group], 0, 0, 0, 0);
  }
}

int ChosenSlot(const std::string& answer, int loadedCount) {
  // Goes through the console's number reading, so "05" and " 5" both give 5 and "2.5" rounds to 2;
  // anything below 1 or above loadedCount gives 0.
  int slot = RoundToInt16(NumericValue(answer));
  return slot >= 1 && slot <= loadedCount ? slot : 0;
}

std::string PictureName(int slot) { return std::to_string(slot); }

void ShowGalleryChanged(Door& door) { ShowSorry(door, "Sorry, the gallery has just changed!"); }
void ShowNoPicture(Door& door) { ShowSorry(door, "Sorry, there is no picture there!"); }

void ShowSorry(Door& door, std::string_view text) {
  ClearScreen(door, 0);
  ColourPrint(door, text, {.foreground = 15, .row = 10, .centre = 1});
  PressEnter(door);
}

int PickShownSlot(Door& door, Gallery& gallery, std::string_view prompt) {
  for (;;) {
    // Another node or the sysop's tool may have changed the gallery since the menu.
    LoadGallery(door, gallery);
    ShowGalleryList(door, gallery);
    std::string answer = AskLine(door, prompt, 22, 20, 2);
    // Enter alone, or the question's time-out, is the way back.
    if (answer.empty() || answer == "-1") return 0;
    if (int slot = ChosenSlot(answer, gallery.loadedCount)) return slot;
    ShowNoPicture(door);
  }
}

void ViewPicture(Door& door, Gallery& gallery) {
  for (;;) {
    int slot = PickShownSlot(door, gallery, "Choose a number to view }[}^1^-^80^}]} ? ");
    if (slot == 0) return;
    // The slot's own picture, whatever form the number was typed in ("05", " 5").
    std::string name = PictureName(slot);
    std::optional<std::string> picture;
    bool unchanged = false;
    {
      // The identity check and the picture read see the same file state under this shared lock, so
      // a replace on another node cannot swap the file between them; the lock ends at the closing
      // brace, before any drawing.
      GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
      unchanged = SlotStillHolds(door, slot, gallery.identities[slot], lock);
      auto path = unchanged ? FindViewableFile(door.directory, name) : std::nullopt;
      if (path) picture = ReadShownPicture(door, *path);
    }
    if (!unchanged) {
      ShowGalleryChanged(door);
      continue;
    }
    ClearScreen(door, 0);
    if (picture) {
      ShowPictureBytes(door, *picture, 1, 1);
    } else {
      ShowTextFile(door, name, 1, 1);  // the viewer's own "File not found!"
    }
    return;
  }
}

}  // namespace mm
