#pragma once
// Screen primitives on both screens: clearing, boxes, saved screens, big letters, attributes.
#include <cstdint>
#include <string>
#include <string_view>

#include "call/door.h"
#include "platform/console/local_screen.h"

namespace mm {

// A copy of the local video page: cells, cursor and attribute.
struct SavedScreen {
  LocalScreen::Cells cells{};
  int cursorRow = 1, cursorColumn = 1;
  uint8_t attribute = 7;
};

// Clears both screens to `background` (brought into 0..7 in the caller's variable), homes the
// tracked cursor, redraws the status area. A constant or temporary background takes the
// second form, which leaves it as it is.
void ClearScreen(Door& door, int& background);
void ClearScreen(Door& door, const int& background);
void CLREOL(Door& door, int row, int column, int background);
void BOXIT(Door& door, int top, int left, int bottom, int right, int style, int frameForeground,
           int frameBackground, int fillForeground, int fillBackground, int fillCharacter,
           int shadowBackground, std::string& title, int titleForeground, int titleBackground);
void SCRSAVE(Door& door, SavedScreen& saved, int page, int fast);
void RedrawSavedScreen(Door& door, const SavedScreen& saved);
// Big 8x8 letters on the local screen only.
void BigText(Door& door, std::string_view text, std::string_view fill, int row, int column,
             int attribute);
int MakeAttribute(int foreground, int background);
void SplitAttribute(int& foreground, int& background, int attribute);
void LocalBackspace(Door& door, int& row, int& column);

}  // namespace mm
