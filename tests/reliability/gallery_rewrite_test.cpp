// A vote rewrites the whole gallery file. Whatever an older door or a sysop's editor left in
// it, every record must read back afterwards exactly as it read before, apart from the one
// vote, so no slot's fields slide into another slot.
#include <gtest/gtest.h>

#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "mural/number_text.h"
#include "reliability/gallery_checks.h"
#include "support/test_door.h"

namespace mm {
namespace {

struct RewriteCase {
  const char* label;
  const char* gallery;
  int slot;
};

class GalleryRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(GalleryRewriteTest, AVoteChangesOnlyTheVotedCount) {
  test::TestDoor t;
  std::ofstream(t.dir / "mural.dat", std::ios::binary) << GetParam().gallery;
  auto before = ParseGalleryRecords(test::ReadGalleryFile(t.dir.path()));
  Gallery gallery;
  ASSERT_TRUE(RecordVote(t.door, gallery, GetParam().slot));

  auto after = ParseGalleryRecords(test::ReadGalleryFile(t.dir.path()));
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    bool voted = static_cast<int>(i) + 1 == GetParam().slot;
    EXPECT_EQ(after[i].name, before[i].name) << "slot " << i + 1;
    EXPECT_EQ(after[i].password, before[i].password) << "slot " << i + 1;
    std::string votes =
        voted ? std::to_string(RoundToInt16(NumericValue(before[i].votes)) + 1) : before[i].votes;
    EXPECT_EQ(after[i].votes, votes) << "slot " << i + 1;
  }
  // A second rewrite reads the first one back unchanged.
  ASSERT_TRUE(RecordVote(t.door, gallery, GetParam().slot));
  EXPECT_EQ(ParseGalleryRecords(test::ReadGalleryFile(t.dir.path())).size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(
    Files, GalleryRewriteTest,
    ::testing::Values(
        // An old door wrote a name holding a quote as it was; it reads back split apart.
        RewriteCase{"QuoteInsideAName",
                    "\"He said \"hi\"\",\"pw\",\"0\"\r\n\"Next\",\"p\",\"1\"\r\n", 3},
        RewriteCase{"QuoteInsideAnUnquotedField", "Jo\"s pic,pw,2\r\n\"Next\",\"p\",\"1\"\r\n", 1},
        RewriteCase{"UnquotedFieldsWithTrailingBlanks", "Sunset  ,dusk,3\r\nRobot,beep,12\r\n", 2},
        RewriteCase{"CommaAndLineEndInsideQuotes",
                    "\"a, b\",\"x\r\ny\",\"4\"\r\n\"c\",\"d\",\"0\"\r\n", 2},
        RewriteCase{"LastRecordCutShort", "\"a\",\"b\",\"1\"\r\n\"c\",\"d\"", 1},
        RewriteCase{"BlankLineBetweenRecords", "\"a\",\"b\",\"1\"\r\n\r\n\"c\",\"d\",\"2\"\r\n", 1},
        RewriteCase{"EndOfFileMarker", "\"a\",\"b\",\"1\"\r\n\x1a\"junk\",\"x\",\"9\"\r\n", 1}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm
