/*
 * Checks ScanSauce, which finds a 128-byte SAUCE00 record at the end of a file, reads its fields
 * and any COMNT comment block, and reports where the art ends. It also checks
 * LengthWithoutBlockPadding, which trims transfer padding. Synthetic records come from Record and
 * Comments. Real art files are read from the source tree's fixtures and checked against known
 * titles and lengths.
 */
#include "display/sauce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/build_paths.h"

namespace mm {
namespace {

using ::testing::ElementsAreArray;

// Pads or truncates `text` to exactly `size` bytes, because SAUCE fields are fixed width.
std::string Padded(std::string text, std::size_t size, char pad = ' ') {
  text.resize(size, pad);
  return text;
}

// A record as an editor writes it: 80 columns, iCE colours, the given comment count.
std::string Record(int commentCount, uint8_t flags = 1) {
  // 7 + 35 + 20 + 20 + 8 bytes of id, title, author, group and date, then size, type, dimensions,
  // comment count, flags and a 22-byte font field, 128 bytes in all.
  std::string record = "SAUCE00" + Padded("Sunset", 35) + Padded("Ann", 20) +
                       Padded("Fuel", 20) + "20240102";
  record += std::string("\x10\x00\x00\x00", 4);   // file size 16
  record += std::string("\x01\x01", 2);           // character data, ANSI
  record += std::string("\x50\x00\x19\x00", 4);   // 80 columns, 25 lines
  record += std::string(4, '\0');
  record += static_cast<char>(commentCount);
  record += static_cast<char>(flags);
  record += Padded("IBM VGA", 22, '\0');
  return record;
}

// The "COMNT" tag followed by one 64-byte space-padded line per comment.
std::string Comments(std::initializer_list<std::string> lines) {
  std::string block = "COMNT";
  for (const auto& line : lines) block += Padded(line, 64);
  return block;
}

const std::string kArt = "\x1b[1;31mHello\r\n";

struct SauceCase {
  const char* label;
  std::string bytes;
  bool hasRecord;
  std::size_t artLength;
  std::vector<std::string> comments;
};

class SauceScanTest : public ::testing::TestWithParam<SauceCase> {};

TEST_P(SauceScanTest, FindsRecordAndEndOfArt) {
  const auto& c = GetParam();
  SauceScan scan = ScanSauce(c.bytes);
  EXPECT_EQ(scan.artLength, c.artLength);
  ASSERT_EQ(scan.record.has_value(), c.hasRecord);
  if (!c.hasRecord) return;
  EXPECT_EQ(scan.record->title, "Sunset");
  EXPECT_EQ(scan.record->author, "Ann");
  EXPECT_EQ(scan.record->group, "Fuel");
  EXPECT_EQ(scan.record->date, "20240102");
  EXPECT_EQ(scan.record->font, "IBM VGA");
  EXPECT_EQ(scan.record->fileSize, 16u);
  EXPECT_EQ(scan.record->Columns(), 80);
  EXPECT_EQ(scan.record->info2, 25);
  EXPECT_TRUE(scan.record->IceColours());
  EXPECT_THAT(scan.record->comments, ElementsAreArray(c.comments));
}

// A tail shorter than 128 bytes or a "SAUCE01" id gives no record. A wrong comment count keeps the
// record but drops the comments. Art ends at the first Ctrl-Z, so CtrlZInsideArt gives 3. Up to
// 1023 trailing padding bytes are tolerated, but 1024 bytes, or any text after the record, means
// no record is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, SauceScanTest,
    ::testing::Values(
        SauceCase{"Empty", "", false, 0, {}},
        SauceCase{"ShortFile", kArt, false, kArt.size(), {}},
        SauceCase{"ShorterThanARecord", kArt + "\x1aSAUCE00" + Padded("x", 60), false,
                  kArt.size(), {}},
        SauceCase{"OtherVersion", kArt + "\x1a" + "SAUCE01" + Record(0).substr(7), false,
                  kArt.size(), {}},
        SauceCase{"RecordOnly", Record(0), true, 0, {}},
        SauceCase{"WithoutCtrlZ", kArt + Record(0), true, kArt.size(), {}},
        SauceCase{"WithoutComments", kArt + "\x1a" + Record(0), true, kArt.size(), {}},
        SauceCase{"WithComments", kArt + "\x1a" + Comments({"first", "  second"}) + Record(2),
                  true, kArt.size(), {"first", "second"}},
        // Without a Ctrl-Z the comment block is only known by its count.
        SauceCase{"CommentsWithoutCtrlZ", kArt + Comments({"only"}) + Record(1), true,
                  kArt.size(), {"only"}},
        SauceCase{"CountTooHigh", kArt + "\x1a" + Comments({"a", "b"}) + Record(3), true,
                  kArt.size(), {}},
        SauceCase{"CountTooLow", kArt + "\x1a" + Comments({"a", "b"}) + Record(1), true,
                  kArt.size(), {}},
        // Still no art when the count is wrong and no Ctrl-Z marks where the art ends.
        SauceCase{"CountWrongWithoutCtrlZ", kArt + Comments({"a", "b"}) + Record(1), true,
                  kArt.size(), {}},
        SauceCase{"CountPastStartOfFile", "\x1a" + Record(255), true, 0, {}},
        SauceCase{"CommentsButCountZero", kArt + "\x1a" + Comments({"a"}) + Record(0), true,
                  kArt.size(), {}},
        SauceCase{"CtrlZInsideArt", "top\x1a" "hidden" + Record(0), true, 3, {}},
        // What X and YMODEM fill the last block with stays after the record.
        SauceCase{"XmodemPadding", kArt + "\x1a" + Record(0) + std::string(100, '\x1a'), true,
                  kArt.size(), {}},
        SauceCase{"YmodemNulPadding",
                  kArt + "\x1a" + Comments({"kept"}) + Record(1) + std::string(1023, '\0'), true,
                  kArt.size(), {"kept"}},
        SauceCase{"MoreThanABlockAfterIt", kArt + "\x1a" + Record(0) + std::string(1024, '\x1a'),
                  false, kArt.size(), {}},
        SauceCase{"TextAfterIt", kArt + "\x1a" + Record(0) + "more", false, kArt.size(), {}}),
    [](const auto& param) { return std::string(param.param.label); });

// After a record, trailing Ctrl-Z or NUL bytes are cut back to the record's end. With only an end
// of text, that one Ctrl-Z is kept (kArt.size() + 1). If anything but padding follows it, the
// whole input is kept (kArt.size() + 6).
TEST(SauceScanTest, BlockPaddingIsTrimmedAfterTheRecordOrTheEndOfText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t kept;
  };
  const std::string signed_ = kArt + "\x1a" + Record(0);
  for (const Case& c : {
           Case{"padded record", signed_ + std::string(100, '\x1a'), signed_.size()},
           Case{"padded with NULs", signed_ + std::string(50, '\0'), signed_.size()},
           Case{"record at the end", signed_, signed_.size()},
           Case{"end of text, then padding", kArt + std::string(90, '\x1a'), kArt.size() + 1},
           Case{"text without an end", kArt, kArt.size()},
           Case{"more after the end of text", kArt + "\x1a" + "notes", kArt.size() + 6},
       }) {
    EXPECT_EQ(LengthWithoutBlockPadding(c.bytes), c.kept) << c.what;
  }
}

TEST(SauceScanTest, FieldsStopAtNulAndFlagsAreBits) {
  // Flags 0x12 leave bit 0 clear, so IceColours is false. The 9 bytes from offset 7 are the start
  // of the title, and it stops at the NUL, giving "Dusk".
  std::string record = Record(0, 0x12);
  record.replace(7, 9, std::string("Dusk\0junk", 9));
  SauceScan scan = ScanSauce(record);
  ASSERT_TRUE(scan.record);
  EXPECT_EQ(scan.record->title, "Dusk");
  EXPECT_FALSE(scan.record->IceColours());
}

// An unreadable fixture yields an empty string, which the test rejects before scanning.
std::string ArtFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(test::SourceDir()) / "tests/fixtures/art" / name,
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ArtCase {
  const char* file;
  bool hasRecord;
  const char* title;
  const char* author;
  const char* group;
  bool ice;
  std::size_t artLength;
};

class SauceArtTest : public ::testing::TestWithParam<ArtCase> {};

TEST_P(SauceArtTest, ReadsTheRecordsOfRealArt) {
  const auto& c = GetParam();
  std::string bytes = ArtFixture(c.file);
  ASSERT_FALSE(bytes.empty());
  SauceScan scan = ScanSauce(bytes);
  EXPECT_EQ(scan.artLength, c.artLength);
  ASSERT_EQ(scan.record.has_value(), c.hasRecord);
  if (!c.hasRecord) return;
  EXPECT_EQ(scan.record->title, c.title);
  EXPECT_EQ(scan.record->author, c.author);
  EXPECT_EQ(scan.record->group, c.group);
  EXPECT_EQ(scan.record->IceColours(), c.ice);
  EXPECT_EQ(scan.record->Columns(), 80);
  // In these files the size stored in the record equals the length of the art before the record.
  EXPECT_EQ(scan.record->fileSize, c.artLength);
  EXPECT_TRUE(scan.record->comments.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SauceArtTest,
    ::testing::Values(
        ArtCase{"bs-alove.ans", true, "ansilove", "burps", "fuel", false, 8934},
        ArtCase{"bs-ansilove.ans", true, "ansilove", "burps", "fuel", true, 4600},
        ArtCase{"cl-al02.ans", false, "", "", "", false, 5477},
        ArtCase{"cl-al05.ans", true, "Ansilove - September 207", "Cleaner", "Fuel", false, 6699},
        ArtCase{"n-silove.ans", true, "ansilove", "nail", "blocktronics", false, 6427}),
    [](const auto& param) {
      // Test names come from the file name without extension or dashes, so "bs-alove.ans" becomes
      // "bsalove".
      std::string name = param.param.file;
      name = name.substr(0, name.find('.'));
      std::erase(name, '-');
      return name;
    });

}  // namespace
}  // namespace mm
