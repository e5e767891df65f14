#pragma once
// The colour-code printer: every text to the caller and the local screen goes through here.
#include <cstdint>
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

// Prints `text` to the caller (through the serial kit) and to the local screen.
// With caseMode 1/-1 the converted text is stored back into `text`.
void ColourPrint(Door& door, std::string& text, int foreground, int background, int blink, int beep,
                 int row, int column, int newLine, int centre, int caseMode, int useCodes);
// The same for a text the caller does not need back.
void ColourPrint(Door& door, std::string_view text, int foreground, int background, int blink,
                 int beep, int row, int column, int newLine, int centre, int caseMode,
                 int useCodes);

// The printer's settings by name, for call sites that read better so:
//   ColourPrint(door, "Transfer complete!", {.foreground = 15, .beep = 1, .row = 11,
//                                            .column = 1, .centre = 1});
// A field left out is 0, as in the positional form.
struct PrintStyle {
  int foreground = 0, background = 0, blink = 0, beep = 0;
  int row = 0, column = 0, newLine = 0, centre = 0, caseMode = 0, useCodes = 0;
};
void ColourPrint(Door& door, std::string_view text, const PrintStyle& style);

// ESC + foreground piece, and the background piece, for a colour pair.
void ColourSequence(Door& door, int colour, int background, std::string& foregroundPiece,
                    std::string& backgroundPiece);

// Removes the "*" and "%" modifiers of the markup from `start` on, in place.
void StripColourModifiers(std::string& text, int& start);

// Ends `count` lines on both screens.
void NewLines(Door& door, int count);

}  // namespace mm
