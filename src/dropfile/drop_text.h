#pragma once
// The small conventions every drop-file format shares: blanks, numbers as a BASIC reader
// sees them, switch spellings and the forms numbers are written in.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "call/door_state.h"
#include "platform/system/clock.h"
#include "platform/system/text_util.h"

namespace mm {

inline constexpr int16_t kOverflowError = 6;        // a value too wide for its field
inline constexpr int16_t kIllegalFunctionCall = 5;  // a byte field outside 0..255
inline constexpr int16_t kInputPastEnd = 62;        // a record or line that is not there
inline constexpr int16_t kBadRecordNumber = 63;
inline constexpr int16_t kFileNotFound = 53;
inline constexpr int16_t kPathNotFound = 76;

// The first n characters, the last n characters, n characters from a 1-based position;
// short texts give what there is, as BASIC's LEFT$, RIGHT$ and MID$ do.
std::string LeftText(std::string_view text, std::size_t n);
std::string RightText(std::string_view text, std::size_t n);
std::string MidText(std::string_view text, std::size_t position, std::size_t n);

// The leading decimal number of a text: blanks skipped, sign, digits, point and exponent;
// 0 when the text does not start with a number.
double LeadingDecimal(std::string_view text);

// A whole number for a field of type T: the leading number rounded half to even. A value
// that does not fit T is a read error at `location`.
int64_t RoundedWithin(double value, int64_t lowest, int64_t highest, int16_t location);
template <typename T>
T ReadNumber(std::string_view text, int16_t location) {
  return static_cast<T>(RoundedWithin(LeadingDecimal(text), std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), location));
}
// A value narrowed to T, failing at `location` when it does not fit.
template <typename T>
T FitNumber(int64_t value, int16_t location) {
  return static_cast<T>(RoundedWithin(static_cast<double>(value), std::numeric_limits<T>::min(),
                                      std::numeric_limits<T>::max(), location));
}

// Numbers as most writers put them: plain decimal, no blank.
std::string NumberText(int64_t value);
// As a console prints them: one blank in the sign's place before a non-negative value.
std::string SignedNumberText(int64_t value);

// Switches: "Y" (exact), "-1" (exact), "TRUE" (any case).
int SwitchFromYes(std::string_view text);
int SwitchFromMinusOne(std::string_view text);
int SwitchFromTrue(std::string_view text);
std::string YesNoText(int value);
std::string MinusOneText(int value);
std::string TrueFalseText(int value);

// The port of a port text such as "COM2:": its number after the first three characters.
// 1 to 15 is the port; anything else makes the call local.
void ApplyPortText(DoorState& state, std::string_view portText, int16_t location);

// Clock texts: "HH:MM" and "mm-dd-yy".
std::string ClockTimeText(const ClockReading& now);
std::string ClockDateText(const ClockReading& now);
// LogonTime from the clock and LogonMinute from it.
void LogonFromClock(DoorState& state, const ClockReading& now);

}  // namespace mm
