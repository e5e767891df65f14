/*
 * Drives the gallery dialogs with scripted keystrokes: viewing, listing, voting and results,
 * upload names, a full gallery, replacing with passwords, and the intro and help screens.
 * GalleryDialogTest copies a fixture gallery into mural.dat, queues the keys through PrepareCall
 * and loads the gallery, in that order. Each test then calls one dialog. It checks the bytes sent
 * to the caller, the local console screen, and the files mural.dat, voters.dat and MURAL.KIK.
 */
#include <gtest/gtest.h>

#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "mural/gallery_view.h"
#include "mural/intro.h"
#include "mural/password.h"
#include "mural/picture_transfer.h"
#include "mural/replace.h"
#include "mural/upload.h"
#include "mural/vote_menu.h"
#include "mural_call.h"
#include "mural_test_files.h"

namespace mm {
namespace {

using test::CountOf;
using test::EndsTheCall;
using test::FileText;
using test::ScreenText;

class GalleryDialogTest : public ::testing::Test {
 protected:
  // The fixture must be in place before LoadGallery, or the loaded gallery would not match the
  // file.
  void Start(const std::string& keys) {
    test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat");
    test::PrepareCall(t, keys);
    LoadGallery(t.door, gallery);
  }
  test::TestDoor t;
  Gallery gallery;
};

struct ViewCase {
  const char* label;
  const char* answer;
  const char* shown;  // "" when nothing is shown
};

class ViewPictureTest : public GalleryDialogTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewPictureTest, ShowsThePictureOfTheChosenSlotOnly) {
  // Pictures are files named by slot number. The files "04" and "5" are traps: a leading zero must
  // be read as slot 4, not used as a file name, and slot 5 has a file but no record.
  test::WriteText(t.dir / "4", "FOUR-PICTURE\r\n");
  test::WriteText(t.dir / "04", "NOT-A-SLOT\r\n");
  test::WriteText(t.dir / "3", "THREE-PICTURE\r\n");
  test::WriteText(t.dir / "5", "NO-RECORD\r\n");
  // The answer; Enter after the picture or the notice; Enter alone at the list shown again.
  Start(std::string(GetParam().answer) + "\r\r\r");
  ViewPicture(t.door, gallery);
  std::string out = t.TakeOutput();
  for (const char* picture : {"FOUR-PICTURE", "NOT-A-SLOT", "THREE-PICTURE", "NO-RECORD"}) {
    // Exactly one picture, the expected one, may appear in the output, and none at all for the
    // refused answers.
    EXPECT_EQ(out.find(picture) != std::string::npos, std::string(picture) == GetParam().shown)
        << picture;
  }
  // An answer that names no picture is told so, never a silent return.
  EXPECT_EQ(out.find("Sorry, there is no picture there!") != std::string::npos,
            std::string(GetParam().shown).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewPictureTest,
                         ::testing::Values(ViewCase{"Slot", "4", "FOUR-PICTURE"},
                                           ViewCase{"LeadingZero", "04", "FOUR-PICTURE"},
                                           ViewCase{"LeadingBlank", " 3", "THREE-PICTURE"},
                                           ViewCase{"PastTheRecords", "5", ""},
                                           ViewCase{"Zero", "0", ""},
                                           ViewCase{"NotANumber", "ab", ""}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(GalleryDialogTest, ListShowsEveryNumberAndTheNames) {
  Start("");
  ShowGalleryList(t.door, gallery);
  auto& screen = t.console.Screen();
  // The first column lists 1 at row 2. " 21" at row 2, column 19 and " 80" at row 21, column 57
  // show four columns of 20 numbers.
  EXPECT_EQ(ScreenText(screen, 2, 1, 5), " 1  S");
  EXPECT_EQ(ScreenText(screen, 3, 5, 12), "Hello, World");
  EXPECT_EQ(ScreenText(screen, 21, 57, 3), " 80");
  EXPECT_EQ(ScreenText(screen, 2, 19, 3), " 21");
  // The sixteenth number of a column starts the colours again.
  EXPECT_EQ(screen.At(17, 3).attr & 0x0F, 1);
  // Counted from row 2, row 16 holds the fifteenth number with colour 15, and row 17 wraps back to
  // 1.
  EXPECT_EQ(screen.At(16, 3).attr & 0x0F, 15);
}

TEST_F(GalleryDialogTest, AVoteRaisesTheCountAndListsTheVoter) {
  // V opens voting and 2 picks the slot. Slot 2, "Hello, World", goes from 9 votes to 10.
  Start("V2\r");
  VoteMenu(t.door, gallery);
  auto records = ParseGalleryRecords(FileText(t.dir / "mural.dat"));
  EXPECT_EQ(records[1].votes, "10");
  EXPECT_EQ(FileText(t.dir / "voters.dat"), "\"Ann Lee\"\r\n");
}

TEST_F(GalleryDialogTest, ASecondVoteIsRefusedAndTheVoteMenuComesBack) {
  test::CopyMuralFixture("voters.dat", t.dir.path(), "voters.dat");
  // The copied voter list already holds this caller, so the vote is refused and the menu is drawn
  // a second time. Q then leaves the menu.
  Start("V\rQ");
  t.door.state.UserName = "ANN LEE";
  std::string before = FileText(t.dir / "mural.dat");
  VoteMenu(t.door, gallery);
  std::string out = t.TakeOutput();
  EXPECT_EQ(CountOf(out, "Sorry you have already voted!"), 1);
  EXPECT_EQ(CountOf(out, "ote for your Favorite"), 2);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), before);
}

TEST_F(GalleryDialogTest, AVoteOutsideTheRecordsWritesNothing) {
  // The number, Enter after the notice, Enter alone at the list shown again.
  Start("V12\r\r\r");
  std::string before = FileText(t.dir / "mural.dat");
  VoteMenu(t.door, gallery);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), before);
  // A refused slot must not even create the voter list.
  EXPECT_FALSE(std::filesystem::exists(t.dir / "voters.dat"));
  EXPECT_NE(t.TakeOutput().find("Sorry, there is no picture there!"), std::string::npos);
}

TEST_F(GalleryDialogTest, ResultsShowEachCountLeftOfItsName) {
  Start("S\r");
  VoteMenu(t.door, gallery);
  auto& screen = t.console.Screen();
  EXPECT_EQ(ScreenText(screen, 3, 1, 1), "9");
  EXPECT_EQ(ScreenText(screen, 3, 5, 12), "Hello, World");
  // A five-digit count runs under its name, which starts four columns on.
  EXPECT_EQ(ScreenText(screen, 4, 1, 7), "3276Top");
  EXPECT_NE(t.TakeOutput().find(" Voter Results "), std::string::npos);
}

struct IntrusionCase {
  const char* label;
  const char* answer;
  // The answer as it appears in MURAL.KIK, upper-cased.
  const char* logged;
};

class UploadNameTest : public GalleryDialogTest,
                       public ::testing::WithParamInterface<IntrusionCase> {};

TEST_P(UploadNameTest, AForbiddenNameIsLoggedAndEndsTheCall) {
  Start(std::string(GetParam().answer) + "\r");
  EXPECT_TRUE(EndsTheCall([&] { UploadPicture(t.door, gallery); }));
  std::string log = FileText(t.dir / "MURAL.KIK");
  EXPECT_NE(log.find("by entering this command,   " + std::string(GetParam().logged) + "\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(t.TakeOutput().find("This is the Computer Police!"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadNameTest,
                         ::testing::Values(IntrusionCase{"FullStop", ".", "."},
                                           IntrusionCase{"Colon", ":", ":"},
                                           IntrusionCase{"Path", "../a", "../A"},
                                           IntrusionCase{"Blank", " ", " "},
                                           IntrusionCase{"Comma", ",", ","},
                                           IntrusionCase{"TwoDots", "a..b", "A..B"},
                                           IntrusionCase{"Backslash", "a\\b", "A\\B"}),
                         [](const auto& param) { return std::string(param.param.label); });

// Names follow an 8.3 pattern: "12345678.123" passes, while "123456789" and "a.bcde" are not
// names. Control bytes, NUL, slashes and runs of dots count as intrusions. "Mural.Dat" is refused
// as not a name.
TEST(UploadNameRule, DosNamesPassPathTricksAreIntrusionsTheRestIsNoName) {
  using Check = UploadNameCheck;
  struct Case {
    std::string name;
    Check check;
  };
  for (const Case& c : {
           Case{"SUNSET", Check::kAccepted}, Case{"pic.ans", Check::kAccepted},
           Case{"A.B", Check::kAccepted}, Case{"12345678.123", Check::kAccepted},
           Case{"_-!#$%&'", Check::kAccepted}, Case{"()@^{}~.$", Check::kAccepted},
           Case{"-1", Check::kAccepted}, Case{"NAME.", Check::kAccepted},
           Case{".", Check::kIntrusion}, Case{",", Check::kIntrusion}, Case{":", Check::kIntrusion},
           Case{" ", Check::kIntrusion}, Case{"..", Check::kIntrusion},
           Case{"a..b", Check::kIntrusion}, Case{"../x", Check::kIntrusion},
           Case{"a/b", Check::kIntrusion}, Case{"a\\b", Check::kIntrusion},
           Case{"a\x01b", Check::kIntrusion}, Case{"a\x7f", Check::kIntrusion},
           Case{std::string("a\0b", 3), Check::kIntrusion},
           Case{"a b", Check::kNotAName}, Case{"a,b", Check::kNotAName},
           Case{"\"q\"", Check::kNotAName}, Case{"a;touch", Check::kNotAName},
           Case{"$(id>X)", Check::kNotAName}, Case{"123456789", Check::kNotAName},
           Case{"a.bcde", Check::kNotAName}, Case{"a.b.c", Check::kNotAName},
           Case{".ans", Check::kNotAName}, Case{"a:b", Check::kNotAName},
           Case{"caf\x82", Check::kNotAName}, Case{"Mural.Dat", Check::kNotAName},
       }) {
    EXPECT_EQ(CheckUploadName(c.name), c.check) << c.name;
  }
}

TEST_F(GalleryDialogTest, ANameThatIsNoNameIsExplainedAndAskedForAgain) {
  // "a b" is not a name, so the rule is shown and the question repeats. "pic.ans" then passes and
  // reaches the protocol menu, where q picks nothing. No intrusion is logged.
  Start("a b\rpic.ans\rq\r");
  UploadPicture(t.door, gallery);
  std::string out = t.TakeOutput();
  const std::string rule =
      "A name is up to 8 letters, digits or _-!#$%&'()@^{}~, then . and up to 3 more";
  EXPECT_EQ(CountOf(out, rule), 1);
  EXPECT_EQ(CountOf(out, "to upload?  "), 2);
  EXPECT_LT(out.find(rule), out.find("Choose a protocol"));
  EXPECT_EQ(CountOf(out, "Choose a protocol"), 1) << "PIC.ANS is a name";
  EXPECT_FALSE(std::filesystem::exists(t.dir / "MURAL.KIK"));
}

TEST_F(GalleryDialogTest, AFullGalleryHasNoRoomForAnUpload) {
  std::string bytes;
  // Eighty records fill every slot, so the upload is refused before any name is asked.
  for (int i = 1; i <= 80; ++i) bytes += FormatRecord({"n", "p", "0"});
  test::WriteText(t.dir / "mural.dat", bytes);
  test::PrepareCall(t, "\r");
  LoadGallery(t.door, gallery);
  UploadPicture(t.door, gallery);
  EXPECT_NE(t.TakeOutput().find("Sorry at this time there is no room left to upload!"),
            std::string::npos);
  EXPECT_EQ(FileText(t.dir / "mural.dat"), bytes);
}

TEST_F(GalleryDialogTest, AnEmptyUploadNameOrAnUnknownProtocolChangesNothing) {
  // An empty name, or a valid name followed by the unknown protocol q, must leave mural.dat byte
  // for byte as it was.
  for (const char* keys : {"\r", "sunset\rq\r"}) {
    Start(keys);
    std::string before = FileText(t.dir / "mural.dat");
    UploadPicture(t.door, gallery);
    EXPECT_EQ(FileText(t.dir / "mural.dat"), before) << keys;
  }
}

struct PasswordCase {
  const char* label;
  const char* keys;
  bool opens;
};

class ReplacePasswordTest : public GalleryDialogTest,
                            public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(ReplacePasswordTest, OnlyTheSlotsPasswordOpensIt) {
  test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat");
  // Slot 5 carries a hashed password, so both a plain stored password (slot 1) and a hashed one
  // are tried. Both comparisons are case-sensitive.
  AppendEntry(t.door, "Hashed", HashPassword("Moon7"));  // slot 5
  test::WriteText(t.dir / "1", "OLD PICTURE");
  test::PrepareCall(t, GetParam().keys);
  LoadGallery(t.door, gallery);
  // A wrong password drops the keys typed ahead, so nothing answers the warning screen and
  // the keyboard time-out ends the call.
  EXPECT_EQ(test::EndsTheCall([&] { ReplacePicture(t.door, gallery); }), !GetParam().opens);
  std::string out = t.TakeOutput();
  EXPECT_EQ(out.find("FileName to replace # ") != std::string::npos, GetParam().opens);
  EXPECT_EQ(std::filesystem::exists(t.dir / "MURAL.KIK"), !GetParam().opens);
  // Even an accepted password leaves the old picture alone when the file name is answered with
  // Enter.
  EXPECT_EQ(FileText(t.dir / "1"), "OLD PICTURE");
  // The password never travels back to the caller in the clear.
  EXPECT_EQ(out.find("Moon7"), std::string::npos);
  EXPECT_EQ(out.find("sun1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacePasswordTest,
                         ::testing::Values(PasswordCase{"ClearField", "1\rsun1\r\r", true},
                                           PasswordCase{"HashedField", "5\rMoon7\r\r", true},
                                           PasswordCase{"CaseDiffers", "1\rSUN1\r\r", false},
                                           PasswordCase{"HashCaseDiffers", "5\rmoon7\r\r", false},
                                           PasswordCase{"SlotWithoutRecord", "9\r\r\r", false}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(GalleryDialogTest, AWrongPasswordIsLoggedWithTheSlotAsTyped) {
  Start("07\rnope\r\r");
  EXPECT_TRUE(EndsTheCall([&] { ReplacePicture(t.door, gallery); }));
  // The slot typed as "07" is logged as 7, together with the caller's name.
  EXPECT_EQ(FileText(t.dir / "MURAL.KIK"),
            "\r\nAnn  failed password request for file number  7 \r\n");
  std::string out = t.TakeOutput();
  EXPECT_NE(out.find("GIVE YOU ANOTHER CHANCE AT IT !!"), std::string::npos);
  // One asterisk is echoed for each of the four letters of "nope".
  EXPECT_EQ(CountOf(out, "*"), 4);
  EXPECT_EQ(out.find("nope"), std::string::npos);
}

TEST(IntroTest, HelpLinesLineUpAtColumnNine) {
  test::TestDoor t;
  // x is not an answer, so the question is asked again, which is why the prompt is counted twice.
  test::PrepareCall(t, "xy\r");
  OfferHelp(t.door);
  auto& screen = t.console.Screen();
  EXPECT_EQ(ScreenText(screen, 3, 9, 10), "MURALMAKER");
  EXPECT_EQ(ScreenText(screen, 4, 9, 7), "picture");
  EXPECT_EQ(ScreenText(screen, 18, 9, 6), "Thanks");
  EXPECT_EQ(CountOf(t.TakeOutput(), "Do you need help? "), 2);
}

TEST(IntroTest, NoHelpClearsTheScreen) {
  test::TestDoor t;
  test::PrepareCall(t, "n");
  OfferHelp(t.door);
  // With no help wanted, the screen is cleared, so row 5 is blank.
  EXPECT_EQ(ScreenText(t.console.Screen(), 5, 25, 4), "    ");
}

TEST(IntroTest, TheBannerStaysLocalAndTheFrameReachesBothScreens) {
  test::TestDoor t;
  test::PrepareCall(t, "\r");
  PlayIntro(t.door);
  auto& screen = t.console.Screen();
  EXPECT_EQ(screen.At(11, 20).ch, 0xDA);
  EXPECT_EQ(screen.At(21, 58).ch, 0xD9);
  EXPECT_EQ(screen.At(21, 21).ch, 0xAF);
  EXPECT_EQ(screen.At(11, 57).ch, 0xAE);
  EXPECT_EQ(screen.At(21, 21).attr & 0x0F, 6);
  std::string out = t.TakeOutput();
  // The banner's block byte is drawn on the local console but is never sent to the caller, while
  // the frame's bytes reach both.
  EXPECT_EQ(out.find('\xDB'), std::string::npos);
  EXPECT_NE(out.find('\xAF'), std::string::npos);
  EXPECT_NE(out.find("Always available on"), std::string::npos);
  bool blockOnBannerRows = false;
  for (int row = 3; row <= 10; ++row) {
    for (int column = 1; column <= 80; ++column)
      blockOnBannerRows |= screen.At(row, column).ch == 0xDB;
  }
  EXPECT_TRUE(blockOnBannerRows);
}

}  // namespace
}  // namespace mm
