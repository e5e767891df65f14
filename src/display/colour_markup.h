#pragma once
// The colour-code markup: a span between two equal delimiters takes the delimiter's colour.
#include <array>

namespace mm {

struct MarkupDelimiter {
  char character;
  int colour;  // the bright colour; the "*" modifier takes 8 off
};

inline constexpr std::array<MarkupDelimiter, 7> kMarkupTable = {
    {{'~', 9}, {'`', 10}, {'@', 11}, {'^', 12}, {'|', 13}, {'{', 14}, {'}', 15}}};

inline constexpr const char* kMarkupDelimiters = "~`@^|{}";

inline constexpr bool IsMarkupDelimiter(char c) {
  for (const MarkupDelimiter& d : kMarkupTable) {
    if (d.character == c) return true;
  }
  return false;
}

inline constexpr int MarkupColour(char c) {
  for (const MarkupDelimiter& d : kMarkupTable) {
    if (d.character == c) return d.colour;
  }
  return 15;
}

}  // namespace mm
