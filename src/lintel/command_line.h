#pragma once
// The command-line tail the board starts the door with: the configuration file path and the
// LOCAL, /FD and IRQ switches. Every test is case-blind.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/environment.h"
#include "platform/system/text_util.h"

namespace mm {

struct CommandLineSwitches {
  std::string upper;      // the tail, leading blanks removed, in capitals
  std::string firstWord;  // up to and including the first blank (the whole tail without one)
  bool local = false;     // "LOCAL" anywhere
  int fossilMode = 0;     // 1 with "/FD"
  int16_t irqNumber = 0;  // 0: the port's standard IRQ
};

CommandLineSwitches ReadCommandLine(std::string_view tail, const Environment& env);

// The leading number of a text the way the door's number reader takes it: leading blanks, an
// optional sign, digits with a decimal point or exponent; 0 when the text starts otherwise.
double LeadingNumber(std::string_view text);
// Rounds to the nearest whole number (halves to even). A value outside 16 bits is an
// overflow run-time error at `location`.
int16_t WholeNumber16(double value, int16_t location);

}  // namespace mm
