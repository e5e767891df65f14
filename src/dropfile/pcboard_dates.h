#pragma once
// The date forms of the PCBoard files.
#include <cstdint>
#include <string>

namespace mm {

// "950115" -> "01-15-95"; a blank date stays empty.
std::string DateOnFromYymmdd(const std::string& yymmdd);
// "01-15-95" -> "950115"; an empty date stays empty.
std::string YymmddFromDateOn(const std::string& dateOn);
// Day number of a YYMMDD date: (year - 1900) * 365.25 whole, plus the day, plus the days
// before the month (no leap day for the month). A month outside 1..12 adds nothing.
int32_t DayNumberOfYymmdd(const std::string& yymmdd);

}  // namespace mm
