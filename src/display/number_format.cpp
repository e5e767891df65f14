/*
 * Formats numbers the way the PC console prints them: a sign position before the digits, an
 * optional trailing blank, and right-aligned fields with optional thousands separators. Digits
 * builds the signed digit string that FormatUsing pads or marks.
 */
#include "display/number_format.h"

#include <cstdlib>

namespace mm {

namespace {

std::string Digits(long value, bool commas) {
  std::string digits = std::to_string(std::labs(value));
  if (commas) {
    // Commas go in from the right in steps of three, so "1234567" takes one at position 4 and then
    // at 1, giving "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), 1, ',');
    }
  }
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::string PrintedNumber(long value) {
  return (value < 0 ? "-" : " ") + std::to_string(std::labs(value));
}

std::string PrintedNumberWithBlank(long value) { return PrintedNumber(value) + " "; }

std::string FormatUsing(long value, int width, bool commas) {
  std::string text = Digits(value, commas);
  // 1234567 in width 5 with commas gives "%1,234,567", and -42 in width 5 gives "  -42".
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace mm
