#include "mural/gallery_view.h"

#include <array>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/text_viewer.h"
#include "mural/menu_screens.h"
#include "mural/number_text.h"

namespace mm {
namespace {

constexpr int kSlotsPerColumn = 20;
constexpr std::array<int, 4> kNumberColumns = {1, 19, 38, 57};
constexpr std::array<int, 4> kNameColumns = {5, 23, 42, 61};

struct SlotPlace {
  int row, group, indexInGroup;
};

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
  int slot = RoundToInt16(NumericValue(answer));
  return slot >= 1 && slot <= loadedCount ? slot : 0;
}

std::string PictureName(int slot) { return std::to_string(slot); }

void ViewPicture(Door& door, Gallery& gallery) {
  ShowGalleryList(door, gallery);
  std::string answer = AskLine(door, "Choose a number to view }[}^1^-^80^}]} ? ", 22, 20, 2);
  int slot = ChosenSlot(answer, gallery.loadedCount);
  if (slot == 0) return;
  ClearScreen(door, 0);
  // The slot's own picture, whatever form the number was typed in ("05", " 5").
  std::string name = PictureName(slot);
  ShowTextFile(door, name, 1, 1);
}

}  // namespace mm
