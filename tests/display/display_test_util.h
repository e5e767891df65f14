#pragma once
// Small helpers for reading what the display layer left behind.
#include <string>

#include "platform/console/local_screen.h"

namespace mm::test {

inline std::string Esc(const std::string& rest) { return "\x1b" + rest; }
inline const std::string kResetBytes = "\x1b[0m";

// Characters of one local-screen row from `first` to `last` (1-based, inclusive).
inline std::string RowText(const LocalScreen& screen, int row, int first = 1, int last = 80) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(screen.At(row, column).ch);
  }
  return text;
}

// A string of `n` copies of a code page 437 character.
inline std::string Chars(int n, int code) { return std::string(n, static_cast<char>(code)); }

}  // namespace mm::test
