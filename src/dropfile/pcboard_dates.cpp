#include "dropfile/pcboard_dates.h"

#include <array>

#include "dropfile/drop_text.h"

namespace mm {
namespace {

// Days before each month in a year without a leap day, indexed by month - 1.
constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};

// Date pieces are at most two digits; anything else reads as 0.
int64_t SmallNumber(const std::string& text) {
  double value = LeadingDecimal(text);
  // Values outside -1000..1000 read as 0, and the cast drops any fraction toward zero.
  return value > -1000 && value < 1000 ? static_cast<int64_t>(value) : 0;
}

}  // namespace

std::string DateOnFromYymmdd(const std::string& yymmdd) {
  std::string date = TrimBlanks(yymmdd);
  if (date.empty()) return date;
  return MidText(date, 3, 2) + "-" + MidText(date, 5, 2) + "-" + LeftText(date, 2);
}

std::string YymmddFromDateOn(const std::string& dateOn) {
  if (dateOn.empty()) return dateOn;
  return RightText(dateOn, 2) + LeftText(dateOn, 2) + MidText(dateOn, 4, 2);
}

int32_t DayNumberOfYymmdd(const std::string& yymmdd) {
  int64_t years = SmallNumber(LeftText(yymmdd, 2));
  int64_t month = SmallNumber(MidText(yymmdd, 3, 2));
  int64_t day = SmallNumber(MidText(yymmdd, 5, 2));
  // For "950301": 95 * 36525 / 100 is 34698 in whole numbers, plus day 1, plus 59 for March gives
  // 34758.
  int64_t number = years * 36525 / 100 + day;
  if (month >= 1 && month <= 12) number += kDaysBeforeMonth[static_cast<std::size_t>(month - 1)];
  return static_cast<int32_t>(number);
}

}  // namespace mm
