/*
 * Text helpers every drop-file format uses: substring cuts with BASIC's bounds, a hand scan of a
 * text's leading number, the switch and number spellings, and clock texts. ReadNumber and
 * FitNumber both go through RoundedWithin, so any value too wide for its field raises the overflow
 * error at the caller's location.
 */
#include "dropfile/drop_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "call/minute_of_day.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string LeftText(std::string_view text, std::size_t n) {
  return std::string(text.substr(0, n));
}

std::string RightText(std::string_view text, std::size_t n) {
  // A count at or past the length gives the whole text: "ABCDE" with 2 gives "DE", with 9 gives
  // "ABCDE".
  return std::string(n >= text.size() ? text : text.substr(text.size() - n));
}

std::string MidText(std::string_view text, std::size_t position, std::size_t n) {
  // Position 0 or past the end gives an empty text; a length running past the end is cut short:
  // "ABCDE", 4, 9 gives "DE".
  if (position < 1 || position > text.size()) return std::string();
  return std::string(text.substr(position - 1, n));
}

double LeadingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool anyDigit = false;
  while (i < text.size() && IsDigit(text[i])) {
    number += text[i++];
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && IsDigit(text[i])) {
      number += text[i++];
      anyDigit = true;
    }
  }
  // A lone sign or point, such as "+" or "-.", counts as no number and gives 0.
  if (!anyDigit) return 0.0;
  // The exponent is kept only when a digit follows its optional sign, so "12E" reads as 12 and
  // "3e+" as 3.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) exponent += text[j++];
      number += exponent;
    }
  }
  return std::strtod(number.c_str(), nullptr);
}

int64_t RoundedWithin(double value, int64_t lowest, int64_t highest, int16_t location) {
  // In the default rounding mode halves go to even: 2.5 gives 2, 3.5 gives 4.
  double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, which fails every comparison, also raises the
  // overflow error.
  if (!(rounded >= static_cast<double>(lowest) && rounded <= static_cast<double>(highest))) {
    ThrowDoorError(kOverflowError, location);
  }
  return static_cast<int64_t>(rounded);
}

std::string NumberText(int64_t value) { return std::to_string(value); }

std::string SignedNumberText(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

int SwitchFromYes(std::string_view text) { return text == "Y" ? kYes : kNo; }
int SwitchFromMinusOne(std::string_view text) { return text == "-1" ? kYes : kNo; }
int SwitchFromTrue(std::string_view text) { return UpperCase(text) == "TRUE" ? kYes : kNo; }
std::string YesNoText(int value) { return value ? "Y" : "N"; }
// Off is " 0" so both spellings are two characters wide, the width of the PCBOARD.SYS flag fields.
std::string MinusOneText(int value) { return value ? "-1" : " 0"; }
std::string TrueFalseText(int value) { return value ? "TRUE" : "FALSE"; }

void ApplyPortText(DoorState& state, std::string_view portText, int16_t location) {
  // A text of three characters or fewer reads as 0 and so makes the call local; "COM2:" reads "2:"
  // and gives port 2.
  int16_t port = ReadNumber<int16_t>(portText.size() > 3 ? portText.substr(3) : "", location);
  if (port >= 1 && port <= 15) {
    state.ComPort = port;
    return;
  }
  state.ComPort = 0;
  state.LocalMode = 1;
  state.BaudRate = "LOCAL";
}

std::string ClockTimeText(const ClockReading& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", now.hour % 100, now.minute % 100);
  return text;
}

std::string ClockDateText(const ClockReading& now) {
  char text[16];
  // Each part keeps its last two digits, so the year 1995 prints as 95.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.month % 100, now.day % 100,
                now.year % 100);
  return text;
}

void LogonFromClock(DoorState& state, const ClockReading& now) {
  state.LogonTime = ClockTimeText(now);
  state.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(state.LogonTime));
}

}  // namespace mm
