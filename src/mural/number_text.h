#pragma once
// Numbers read from and written into the door's texts the way its console did it.
#include <string>
#include <string_view>

namespace mm {

// The value of the leading number of a text (blanks ignored); 0 when there is none.
double NumericValue(std::string_view text);
// Rounded half to even, as the console rounded; held within the 16-bit range.
int RoundToInt16(double value);
// " 7" for 7, "-7" for -7, " .5" for 0.5: a sign position, then the shortest form.
std::string PrintedNumber(double value);
// The printed form with the blank that follows a number in a log line: " 7 ".
std::string LoggedNumber(double value);

}  // namespace mm
