/*
 * Parses the command-line tail the board starts the door with. The tail is upper-cased once, after
 * its leading blanks are dropped, and then searched for switches: a "/" or "*" triggers an IRQ
 * read, "/FD" sets FOSSIL mode, and "LOCAL" anywhere sets local. The IRQ comes from the IRQ
 * environment variable when the tail holds "%IRQ%", otherwise from two characters of the tail.
 * Either text goes through LeadingNumber and then WholeNumber16, which rounds it and raises error
 * 6 outside 16 bits.
 */
#include "lintel/command_line.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/system/door_error.h"

namespace mm {

namespace {

constexpr int16_t kOverflow = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The IRQ digits: after the first "/", or the start of the line when there is none.
std::string_view IrqDigits(std::string_view upper) {
  std::size_t slash = upper.find('/');
  // With no slash, the "*" switch caused the read, so the first two characters are used. Only two
  // characters are ever taken, so "/123" gives 12.
  if (slash == std::string_view::npos) return upper.substr(0, 2);
  return upper.substr(slash + 1, 2);
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      digits = true;
    }
  }
  // A lone sign or point, such as "+" or "-.", has no digits and reads as 0.
  if (!digits) return 0;
  // D is taken as an exponent letter just like E. The exponent is added only when a digit follows
  // it, so "1.5E" reads 1.5 and "2D3" reads 2000.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
      number += exponent;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

int16_t WholeNumber16(double value, int16_t location) {
  // This uses the current rounding mode, which by default sends halves to even: 2.5 gives 2 and
  // 3.5 gives 4.
  double rounded = std::nearbyint(value);  // default rounding: halves to even
  // The range test is negated so that NaN, which fails every comparison, also counts as overflow,
  // as does the infinity strtod gives for a huge exponent.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) ThrowDoorError(kOverflow, location);
  return static_cast<int16_t>(rounded);
}

CommandLineSwitches ReadCommandLine(std::string_view tail, const Environment& env) {
  CommandLineSwitches out;
  std::size_t start = tail.find_first_not_of(' ');
  out.upper = start == std::string_view::npos ? std::string() : UpperCase(tail.substr(start));
  const std::string& upper = out.upper;

  if (upper.find_first_of("/*") != std::string::npos) {
    if (upper.find("%IRQ%") != std::string::npos) {
      out.irqNumber = WholeNumber16(LeadingNumber(env.Get("IRQ").value_or("")), 0);
    } else {
      out.irqNumber = WholeNumber16(LeadingNumber(IrqDigits(upper)), 0);
    }
  }
  if (upper.find("/FD") != std::string::npos) out.fossilMode = 1;
  std::size_t blank = upper.find(' ');
  // The first word keeps its trailing blank: "C:\DOOR.CFG LOCAL" gives "C:\DOOR.CFG " with the
  // space.
  out.firstWord = blank == std::string::npos ? upper : upper.substr(0, blank + 1);
  out.local = upper.find("LOCAL") != std::string::npos;
  return out;
}

}  // namespace mm
