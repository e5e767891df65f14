/*
 * Reads and prints numbers the way the console did: reading stops at the first character that
 * cannot continue the number, and printing keeps a sign position.
 */
#include "mural/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mm {

double NumericValue(std::string_view text) {
  std::string digits;
  bool seenDigit = false, seenPoint = false, seenExponent = false;
  for (char c : text) {
    // Blanks are skipped anywhere, so "1 2.5d3x" reads as 12.5e3 = 12500; a sign counts only first
    // or right after the exponent letter.
    if (c == ' ' || c == '\t') continue;
    bool signAllowed = digits.empty() || digits.back() == 'e';
    if ((c == '-' || c == '+') && signAllowed) {
      digits += c;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      seenDigit = true;
    } else if (c == '.' && !seenPoint && !seenExponent) {
      digits += c;
      seenPoint = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seenDigit && !seenExponent) {
      digits += 'e';
      seenExponent = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return 0;
  // strtod stops before an exponent without digits, which is what the console did too.
  return std::strtod(digits.c_str(), nullptr);
}

int RoundToInt16(double value) {
  if (std::isnan(value)) return 0;
  // Half to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4; 40000 is held at
  // 32767.
  double rounded = std::nearbyint(value);
  if (rounded > 32767) return 32767;
  if (rounded < -32768) return -32768;
  return static_cast<int>(rounded);
}

std::string PrintedNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", std::fabs(value));
  std::string digits = buffer;
  // 0.5 prints as "0.5" and loses its leading zero here.
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (value < 0 ? "-" : " ") + digits;
}

std::string LoggedNumber(double value) { return PrintedNumber(value) + " "; }

}  // namespace mm
