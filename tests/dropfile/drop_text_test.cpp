/*
 * Checks the text helpers that drop-file readers and writers share. ReadNumber takes a field's
 * leading number, rounds it into the target integer type, and raises a DoorError carrying the
 * caller's location when it does not fit. The writers differ only in whether a blank stands for
 * the plus sign, each format has its own yes/no spelling, and trimming removes blanks alone.
 */
#include "dropfile/drop_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "dropfile/drop_test_files.h"

namespace mm::test {
namespace {

struct NumberCase {
  std::string text;
  std::optional<int16_t> value;  // nullopt: too wide for the field
};

class ShortNumber : public ::testing::TestWithParam<NumberCase> {};

// The EXPECT_EQ sits inside the call, so for a field too wide it never runs and only the
// DoorError, number 6 at location 77, is checked; value_or(0) matters only to accepted cases.
TEST_P(ShortNumber, LeadingNumberRoundedIntoTheField) {
  const NumberCase& c = GetParam();
  auto error = DoorErrorOf(
      [&] { EXPECT_EQ(ReadNumber<int16_t>(c.text, 77), c.value.value_or(0)) << c.text; });
  if (c.value) {
    EXPECT_FALSE(error) << c.text;
  } else {
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->number, 6);
    EXPECT_EQ(error->location, 77);
  }
}

// Text after the number is ignored ("12abc" is 12, "1,000" is 1, "1e" is 1), no leading number
// reads as 0, and halves go to the even neighbour: "2.5" is 2, "3.5" is 4.
INSTANTIATE_TEST_SUITE_P(
    Texts, ShortNumber,
    ::testing::Values(NumberCase{"42", 42}, NumberCase{"  42", 42}, NumberCase{"007", 7},
                      NumberCase{"-5", -5}, NumberCase{"+5", 5}, NumberCase{"12abc", 12},
                      NumberCase{"1,000", 1}, NumberCase{"abc", 0}, NumberCase{"", 0},
                      NumberCase{"-", 0}, NumberCase{".", 0}, NumberCase{"2.5", 2},
                      NumberCase{"3.5", 4}, NumberCase{"-2.6", -3}, NumberCase{"1e3", 1000},
                      NumberCase{"1e", 1}, NumberCase{"32767", 32767}, NumberCase{"-32768", -32768},
                      NumberCase{"32767.4", 32767}, NumberCase{"32768", std::nullopt},
                      NumberCase{"40000", std::nullopt}, NumberCase{"-32769", std::nullopt},
                      NumberCase{"1e999", std::nullopt},
                      NumberCase{"99999999999999999999999", std::nullopt}));

TEST(LongNumber, HoldsWhatASixteenBitFieldCannot) {
  EXPECT_EQ(ReadNumber<int32_t>("40000", 1), 40000);
  EXPECT_EQ(ReadNumber<int32_t>("-2147483648", 1), INT32_MIN);
  auto error = DoorErrorOf([] { ReadNumber<int32_t>("2147483648", 9); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->location, 9);
}

TEST(NumberForms, WritersPutTheSignOnlyWhereTheFormatDoes) {
  EXPECT_EQ(NumberText(30), "30");
  EXPECT_EQ(NumberText(-4), "-4");
  // Only SignedNumberText puts a blank where a plus sign would go, zero included.
  EXPECT_EQ(SignedNumberText(30), " 30");
  EXPECT_EQ(SignedNumberText(0), " 0");
  EXPECT_EQ(SignedNumberText(-4), "-4");
}

struct SwitchCase {
  std::string text;
  int yes, minusOne, isTrue;
};

class SwitchSpelling : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchSpelling, OnlyTheFormatsOwnSpellingIsTrue) {
  const SwitchCase& c = GetParam();
  EXPECT_EQ(SwitchFromYes(c.text), c.yes) << c.text;
  EXPECT_EQ(SwitchFromMinusOne(c.text), c.minusOne) << c.text;
  EXPECT_EQ(SwitchFromTrue(c.text), c.isTrue) << c.text;
}

// "y" is not "Y" and " -1" is not "-1", but TRUE matches in any case; an empty field is kNo for
// all three.
INSTANTIATE_TEST_SUITE_P(
    Spellings, SwitchSpelling,
    ::testing::Values(SwitchCase{"Y", kYes, kNo, kNo}, SwitchCase{"y", kNo, kNo, kNo},
                      SwitchCase{"-1", kNo, kYes, kNo}, SwitchCase{" -1", kNo, kNo, kNo},
                      SwitchCase{"TRUE", kNo, kNo, kYes}, SwitchCase{"true", kNo, kNo, kYes},
                      SwitchCase{"", kNo, kNo, kNo}));

TEST(SwitchSpelling, WrittenInEachFormatsPair) {
  EXPECT_EQ(YesNoText(kYes) + YesNoText(kNo), "YN");
  // kNo is " 0" by the blank-for-sign rule, so the pair joins as "-1 0".
  EXPECT_EQ(MinusOneText(kYes) + MinusOneText(kNo), "-1 0");
  EXPECT_EQ(TrueFalseText(kYes) + TrueFalseText(kNo), "TRUEFALSE");
}

TEST(Trimming, OnlyBlanksAreRemoved) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimLeadingBlanks("  a "), "a ");
  EXPECT_EQ(TrimTrailingBlanks("  a "), "  a");
}

}  // namespace
}  // namespace mm::test
