#pragma once
// Numbers written the way the PC console prints them.
#include <string>

namespace mm {

// A sign position before the digits: " 7", "-7".
std::string PrintedNumber(long value);
// The same with the trailing blank of printed lists and log lines: " 7 ", "-7 ".
std::string PrintedNumberWithBlank(long value);
// Right-aligned in a field of `width` characters, with thousands separators when `commas`
// (each separator takes one of the positions). A number too wide for the field comes out
// whole, marked by a leading "%".
std::string FormatUsing(long value, int width, bool commas);

}  // namespace mm
