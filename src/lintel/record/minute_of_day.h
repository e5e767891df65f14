#pragma once
// Minute of the day from an HH:MM text: first two characters x 60 + last two characters.
#include <string_view>

namespace mm {

int MinuteOfDayFromText(std::string_view hhmm);

}  // namespace mm
