#pragma once
// Minute of the day from an HH:MM text: the number in the first two characters x 60 plus the
// number in the last two (leading blanks and a trailing non-digit ignored; non-numeric is 0).
#include <cctype>
#include <string_view>

namespace mm {

inline int LeadingNumberOf(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return value;
}

inline int MinuteOfDayFromText(std::string_view hhmm) {
  std::string_view hours = hhmm.substr(0, 2);
  std::string_view minutes = hhmm.size() >= 2 ? hhmm.substr(hhmm.size() - 2) : hhmm;
  return LeadingNumberOf(hours) * 60 + LeadingNumberOf(minutes);
}

// Minutes a caller has used since a logon at `logonMinute`, seen at `nowMinute` (both minutes
// of the day). A logon that looks a little ahead of our clock (board clock skew, a
// daylight-saving fall-back) has used nothing yet; any other difference means midnight has
// passed since, so it is taken round the day.
inline constexpr int kMinutesPerDay = 1440;
inline constexpr int kLogonAheadToleranceMinutes = 90;

inline int MinutesSinceLogon(int nowMinute, int logonMinute) {
  const int since = ((nowMinute - logonMinute) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
  return since >= kMinutesPerDay - kLogonAheadToleranceMinutes ? 0 : since;
}

}  // namespace mm
