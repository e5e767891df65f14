/*
 * Pins down how numbers are read from text, rounded into the 16-bit range, and printed for the
 * screen and the log.
 */
#include "mural/number_text.h"

#include <gtest/gtest.h>

namespace mm {
namespace {

// Reading stops at the first character that cannot continue a number, but "1 2" gives 12, so inner
// spaces are skipped; text with no digits, even ".", reads as 0.
TEST(NumericValueTest, TakesTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"7", 7},     {" 5", 5},    {"05", 5}, {"-1", -1}, {"", 0},  {"abc", 0}, {"12x", 12},
               {"3.5", 3.5}, {"1e2", 100}, {"+4", 4}, {"5-", 5},  {".", 0}, {"1 2", 12}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << c.text;
}

// Exact halves go to the even neighbour (2.5 to 2, 3.5 to 4), and values past the int16_t range
// clamp to its ends.
TEST(RoundToInt16Test, RoundsHalfToEvenAndStaysInRange) {
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-1.4), -1);
  EXPECT_EQ(RoundToInt16(32768), 32767);
  EXPECT_EQ(RoundToInt16(-40000), -32768);
}

// A value that is not negative gets a space where the sign would go, and 0.5 loses its leading
// zero; LoggedNumber adds one trailing space.
TEST(PrintedNumberTest, SignPositionThenShortestForm) {
  EXPECT_EQ(PrintedNumber(7), " 7");
  EXPECT_EQ(PrintedNumber(42), " 42");
  EXPECT_EQ(PrintedNumber(-3), "-3");
  EXPECT_EQ(PrintedNumber(0.5), " .5");
  EXPECT_EQ(LoggedNumber(5), " 5 ");
  EXPECT_EQ(LoggedNumber(12), " 12 ");
}

}  // namespace
}  // namespace mm
