/*
 * Tests the voters list, the intrusion log and password checking against a door in a temporary
 * folder. VotersTest copies fixture gallery and voters files in and loads the gallery. The tests
 * check that HasVoted finds names exactly as listed and that CastVote adds one vote and appends
 * the caller's quoted name once. They also check that a vote is refused when the name is already
 * listed, the slot is absent, or the slot's identity no longer matches the one offered. The
 * intrusion tests compare the log file byte for byte, and the password tests cover salted hashes
 * next to plain stored fields.
 */
#include <gtest/gtest.h>

#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "mural/intrusion_log.h"
#include "mural/password.h"
#include "mural/voters.h"
#include "mural_test_files.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::FileText;

class VotersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat");
    test::CopyMuralFixture("voters.dat", t.dir.path(), "voters.dat");
    // Loading fills gallery.identities, which CastVote compares with the slot's current record
    // before counting a vote.
    LoadGallery(t.door, gallery);
  }
  test::TestDoor t;
  Gallery gallery;
};

TEST_F(VotersTest, ANameFoundExactlyHasVoted) {
  // Matching is case sensitive: the fixture lists the names in one casing each, so the other
  // casing is not found.
  EXPECT_TRUE(HasVoted(t.door, "Bob Smith"));
  EXPECT_TRUE(HasVoted(t.door, "ANN LEE"));
  EXPECT_FALSE(HasVoted(t.door, "BOB SMITH"));
  EXPECT_FALSE(HasVoted(t.door, "Ann Lee"));
}

TEST_F(VotersTest, AMissingListMeansNobodyVoted) {
  // With no voters file, HasVoted returns false rather than failing.
  std::filesystem::remove(t.dir / "voters.dat");
  EXPECT_FALSE(HasVoted(t.door, "Bob Smith"));
}

TEST_F(VotersTest, AVoteCountsAndAppendsTheNameOnce) {
  t.door.state.UserName = "Carl Diaz";
  std::string votersBefore = FileText(t.dir / "voters.dat");
  // Slot 1 is the first parsed record, whose vote count reads 4 afterwards, and the name is
  // appended quoted and CR LF ended.
  EXPECT_EQ(CastVote(t.door, gallery, 1, gallery.identities[1]), VoteOutcome::kRecorded);
  EXPECT_EQ(FileText(t.dir / "voters.dat"), votersBefore + "\"Carl Diaz\"\r\n");
  EXPECT_EQ(ParseGalleryRecords(FileText(t.dir / "mural.dat"))[0].votes, "4");

  std::string galleryAfter = FileText(t.dir / "mural.dat");
  // The second vote is refused because the name is now listed, and neither file changes.
  EXPECT_EQ(CastVote(t.door, gallery, 2, gallery.identities[2]), VoteOutcome::kAlreadyVoted);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), galleryAfter);
  EXPECT_EQ(FileText(t.dir / "voters.dat"), votersBefore + "\"Carl Diaz\"\r\n");
}

TEST_F(VotersTest, AVoteForNoRecordLeavesTheCallerFreeToVote) {
  t.door.state.UserName = "Carl Diaz";
  // A slot the gallery lacks gives kNoSuchSlot and appends nothing, so the name stays unlisted.
  EXPECT_EQ(CastVote(t.door, gallery, 9, gallery.identities[9]), VoteOutcome::kNoSuchSlot);
  EXPECT_FALSE(HasVoted(t.door, "Carl Diaz"));
}

TEST_F(VotersTest, AVoteForASlotThatNowHoldsAnotherRecordIsNotCounted) {
  t.door.state.UserName = "Carl Diaz";
  std::string galleryBefore = FileText(t.dir / "mural.dat");
  // What slot 2 held, offered for slot 1: as after the sysop removed a slot meanwhile.
  EXPECT_EQ(CastVote(t.door, gallery, 1, gallery.identities[2]), VoteOutcome::kGalleryChanged);
  // An empty identity also fails to match, so it counts as a changed gallery.
  EXPECT_EQ(CastVote(t.door, gallery, 1, ""), VoteOutcome::kGalleryChanged);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), galleryBefore);
  EXPECT_FALSE(HasVoted(t.door, "Carl Diaz"));
}

TEST_F(VotersTest, ANameTheItemReaderSplitsStillVotesOnlyOnce) {
  // One name holds quotes and one starts with a blank; each is recorded once and is then found as
  // voted.
  for (const char* name : {"Al \"Ace\" Po", " Lead Blank"}) {
    t.door.state.UserName = name;
    EXPECT_EQ(CastVote(t.door, gallery, 1, gallery.identities[1]), VoteOutcome::kRecorded) << name;
    EXPECT_EQ(CastVote(t.door, gallery, 1, gallery.identities[1]), VoteOutcome::kAlreadyVoted) << name;
  }
}

// Lines an older door wrote for names holding a quote: each is one name, so it spends that
// name's vote and no other (read as items, `"Ann" Lee"` was Ann, and `"Zed""` opened a
// quote that swallowed the next line's Bob).
TEST_F(VotersTest, AnUnbalancedLineSpendsOnlyItsOwnNamesVote) {
  // Four lines are written; the last holds two quoted names separated by a comma.
  test::WriteText(t.dir / "voters.dat",
                  "\"Ann\" Lee\"\r\n\"Zed\"\"\r\n\"Bob Smith\"\r\n\"Al\",\"Cy\"\r\n");
  struct Case {
    const char* name;
    bool voted;
  } cases[] = {{"Ann\" Lee", true}, {"Zed\"", true}, {"Bob Smith", true}, {"Al", true},
               {"Cy", true},        {"Ann", false},  {"Lee\"", false},    {"Zed", false},
               {"Carl", false}};
  // A whole line between its outer quotes is one name, so "Ann" alone and "Zed" alone are not
  // found, while Al and Cy from the comma line both are.
  for (const auto& c : cases) EXPECT_EQ(HasVoted(t.door, c.name), c.voted) << c.name;
  // Five names: one each from the first three lines and two from the last.
  EXPECT_EQ(CountVoters(FileText(t.dir / "voters.dat")), 5u);
  t.door.state.UserName = "Ann";
  // "Ann" only begins a listed name, so that caller may still vote, and afterwards both names are
  // found.
  EXPECT_EQ(CastVote(t.door, gallery, 1, gallery.identities[1]), VoteOutcome::kRecorded);
  EXPECT_TRUE(HasVoted(t.door, "Ann"));
  EXPECT_TRUE(HasVoted(t.door, "Ann\" Lee"));
}

TEST(IntrusionLogTest, EntriesAreWrittenByteForByte) {
  test::TestDoor t;
  // IntrusionEntry takes the name, the typed command and the time; FailedPasswordEntry takes the
  // name and the slot number.
  AppendToIntrusionLog(t.door, IntrusionEntry("Ann Lee", ".", ClockReading{2026, 3, 4, 9, 5, 7}));
  AppendToIntrusionLog(t.door, FailedPasswordEntry("Ann", 5));
  AppendToIntrusionLog(t.door, FailedPasswordEntry("Bo", 12));
  // Each entry starts with CR LF, and the date is written month, day, year with the time in hours,
  // minutes and seconds.
  EXPECT_EQ(FileText(t.dir / "MURAL.KIK"),
            "\r\nAnn Lee may have attemped enter your system illegally by entering this "
            "command,   .\r\nThis happened on 03-04-2026 at: 09:05:07\r\n"
            "\r\nAnn  failed password request for file number  5 \r\n"
            "\r\nBo  failed password request for file number  12 \r\n");
}

TEST(IntrusionLogTest, TheLastInputIsUpperCasedAndAnExistingLogIsKept) {
  test::TestDoor t;
  // An existing lower-case log is appended to and its contents kept.
  test::WriteText(t.dir / "mural.kik", "old\r\n");
  // The command "a.b" is written in upper case as "A.B".
  AppendToIntrusionLog(t.door, IntrusionEntry("X", "a.b", ClockReading{2026, 12, 31, 23, 59, 59}));
  EXPECT_EQ(FileText(t.dir / "mural.kik"),
            "old\r\n\r\nX may have attemped enter your system illegally by entering this "
            "command,   A.B\r\nThis happened on 12-31-2026 at: 23:59:59\r\n");
  // No separate upper-case log may appear beside the lower-case one.
  EXPECT_FALSE(std::filesystem::exists(t.dir / "MURAL.KIK") &&
               !std::filesystem::equivalent(t.dir / "MURAL.KIK", t.dir / "mural.kik"));
}

TEST(PasswordTest, HashesAreSaltedAndOnlyTheRightPasswordMatches) {
  std::string first = HashPassword("Secret12");
  std::string second = HashPassword("Secret12");
  EXPECT_TRUE(first.starts_with("$y$"));
  // Each call salts the hash afresh, so the same password gives two different hashes that both
  // match.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find('"'), std::string::npos);
  // The hash holds neither a quote nor a comma, the characters the item reader splits on.
  EXPECT_EQ(first.find(','), std::string::npos);
  EXPECT_TRUE(PasswordMatches(first, "Secret12"));
  EXPECT_TRUE(PasswordMatches(second, "Secret12"));
  EXPECT_FALSE(PasswordMatches(first, "secret12"));
  EXPECT_FALSE(PasswordMatches(first, ""));
}

TEST(PasswordTest, AnEmptyFieldOpensWithNothing) {
  // An empty stored field matches nothing typed, empty input included.
  for (const char* typed : {"", " ", "x"}) EXPECT_FALSE(PasswordMatches("", typed)) << typed;
}

TEST(PasswordTest, AFieldThatIsNoHashIsComparedExactly) {
  // A stored field without the hash prefix is compared byte for byte: case counts, and a prefix or
  // a longer string fails.
  EXPECT_TRUE(PasswordMatches("sun1", "sun1"));
  EXPECT_FALSE(PasswordMatches("sun1", "SUN1"));
  EXPECT_FALSE(PasswordMatches("sun1", "sun"));
  EXPECT_FALSE(PasswordMatches("sun1", "sun12"));
}

}  // namespace
}  // namespace mm
