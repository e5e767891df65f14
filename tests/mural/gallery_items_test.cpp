/*
 * Checks how gallery bytes split into items, how ParseGalleryRecords groups items in threes as
 * name, password and votes, and how FormatRecord writes records back. ParseItems runs from a table
 * of cases. The record tests cover counting, a record limit, and CompletionOfLastRecord, whose
 * text is written before an appended record so that the new record stays whole after any cut.
 */
#include "mural/gallery_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mm {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// label names the generated test; items is the exact sequence ParseItems must return, in order.
struct ItemCase {
  const char* label;
  std::string bytes;
  std::vector<std::string> items;
};

class ItemReaderTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemReaderTest, ReadsItems) {
  EXPECT_THAT(ParseItems(GetParam().bytes), ElementsAreArray(GetParam().items));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemReaderTest,
    ::testing::Values(
        ItemCase{"Empty", "", {}}, ItemCase{"OnlyLineEnds", "\r\n\r\n  \r\n", {}},
        ItemCase{"QuotedComma", "\"Hello, World\",\"pw\",\"9\"\r\n", {"Hello, World", "pw", "9"}},
        ItemCase{"BlanksAroundQuoted", "  \"a\"  ,\"b\"   \r\n", {"a", "b"}},
        ItemCase{"Unquoted", "one,two\r\nthree\n", {"one", "two", "three"}},
        ItemCase{"LineEndsAreSeparators", "\"a\"\r\n\"b\"\n\"c\"", {"a", "b", "c"}},
        ItemCase{"QuotedRunsOverLineEnd", "\"a\r\nb\",c", {"a\r\nb", "c"}},
        ItemCase{"StopsAtCtrlZ", "\"a\",\"b\"\r\n\x1a\"c\"\r\n", {"a", "b"}},
        ItemCase{"UnclosedQuote", "\"abc", {"abc"}},
        // A quote inside a name was written unescaped: the record falls apart on reading.
        ItemCase{"StrayQuoteSplits", "\"a\"b\",\"pw\",\"0\"\r\n", {"a", "b\"", "pw", "0"}}),
    [](const auto& param) { return std::string(param.param.label); });

// Blank lines are looked over once: read again for every item among them, a million of them
// would take hours, not milliseconds. (Each blank line reads as an empty item.)
TEST(GalleryRecordsTest, AMillionBlankLinesBeforeTheLastRecordAreReadOnce) {
  // The 999,999 line ends after the first record read as empty items, three to a record, which
  // gives 333,333 records between First and Last.
  std::string bytes = "\"First\",\"pw\",\"1\"\r\n";
  for (int i = 0; i < 999999; ++i) bytes += "\r\n";
  bytes += "\"Last\",\"pw\",\"2\"\r\n";
  auto records = ParseGalleryRecords(bytes);
  ASSERT_EQ(records.size(), 2u + 333333u);
  EXPECT_EQ(records.front().name, "First");
  EXPECT_EQ(records.back().name, "Last");
  EXPECT_EQ(records.back().votes, "2");
}

// The second line has only two items, so its record gets an empty votes field.
TEST(GalleryRecordsTest, GroupsItemsInThreesAndFillsAShortLastRecord) {
  auto records = ParseGalleryRecords("\"A, B\",\"p\",\"1\"\r\n\"C\",\"q\"\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "A, B");
  EXPECT_EQ(records[0].password, "p");
  EXPECT_EQ(records[0].votes, "1");
  EXPECT_EQ(records[1].name, "C");
  EXPECT_EQ(records[1].password, "q");
  EXPECT_EQ(records[1].votes, "");
}

// The items a, b", pw, 0, Next, x, 2 group as [a, b", pw], [0, Next, x] and [2, , ], which makes
// three records.
TEST(GalleryRecordsTest, StrayQuoteShiftsTheFollowingFields) {
  auto records = ParseGalleryRecords("\"a\"b\",\"pw\",\"0\"\r\n\"Next\",\"x\",\"2\"\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].votes, "pw");
  EXPECT_EQ(records[1].name, "0");
  EXPECT_EQ(records[1].password, "Next");
}

// A gallery file cut short anywhere in its last record: a record written after the
// completion is a record of its own, and the cut one reads as it did.
TEST(GalleryRecordsTest, ARecordAppendedToAFileCutShortStandsAlone) {
  const std::string whole = "\"One\",\"pw\",\"0\"\r\n\"Two\",\"$y$j9T$abc\",\"12\"\r\n";
  // Every prefix is tried, from the empty file to the whole file, so cuts inside quotes, between
  // fields and between CR and LF are all covered.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    std::string bytes = whole.substr(0, cut);
    auto before = ParseGalleryRecords(bytes);
    // The completion goes between the cut bytes and the new record; earlier records must read
    // unchanged, and exactly one more must follow them.
    std::string completion = CompletionOfLastRecord(bytes);
    auto after = ParseGalleryRecords(bytes + completion + FormatRecord({"New", "np", "0"}));
    ASSERT_EQ(after.size(), before.size() + 1) << "cut at " << cut << ": " << completion;
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].name, before[i].name) << "cut at " << cut;
      EXPECT_EQ(after[i].password, before[i].password) << "cut at " << cut;
      EXPECT_EQ(after[i].votes, before[i].votes) << "cut at " << cut;
    }
    EXPECT_EQ(after.back().name, "New") << "cut at " << cut;
    EXPECT_EQ(after.back().password, "np") << "cut at " << cut;
  }
  EXPECT_EQ(CompletionOfLastRecord(whole), "");
}

// The second argument caps how many records are returned; a cap above the file's count returns
// them all.
TEST(GalleryRecordsTest, CountsAndFirstRecordsWithoutKeepingTheRest) {
  std::string commas(3000, ',');
  EXPECT_EQ(CountGalleryRecords(commas), ParseGalleryRecords(commas).size());
  EXPECT_EQ(CountGalleryRecords(commas), 1000u);
  EXPECT_EQ(ParseGalleryRecords(commas, 80).size(), 80u);
  EXPECT_EQ(ParseGalleryRecords("\"A\",\"p\",\"1\"\r\n", 80).size(), 1u);
}

// Every field is quoted, so the comma in the name survives the round trip.
TEST(GalleryRecordsTest, WritesQuotedFieldsWithCrLf) {
  EXPECT_EQ(FormatRecord({"Sun, set", "pw", "0"}), "\"Sun, set\",\"pw\",\"0\"\r\n");
  EXPECT_EQ(FormatQuotedLine("Ann Lee"), "\"Ann Lee\"\r\n");
  auto back = ParseGalleryRecords(FormatRecord({"Sun, set", "pw", "0"}));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Sun, set");
}

}  // namespace
}  // namespace mm
