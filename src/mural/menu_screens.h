#pragma once
// Pieces the gallery's menus share: the title, the framed box, the lines and the questions.
#include <span>
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

// The program's name in the colour markup, as titles and help show it.
inline constexpr std::string_view kTitleMarkup = "{M{}U}%~R~`A`@L@^M^|A|{K{}E}~R~";

struct MenuLine {
  int row;
  std::string_view text;
};

// Title at row 2, the red box from row 8 to `boxBottom`, and the choice lines at column 26.
void DrawMenuScreen(Door& door, int boxBottom, std::span<const MenuLine> lines);

// A one-key question (not echoed, taken at the first key); the answer upper-cased.
std::string AskKey(Door& door, std::string_view prompt, int promptForeground, int row, int column,
                   int timeoutSeconds);
// A question answered with Enter, echoed in white; the answer as typed.
std::string AskLine(Door& door, std::string_view prompt, int row, int column, int maxLength,
                    int echo = 1);

std::string UpperCased(std::string text);

}  // namespace mm
