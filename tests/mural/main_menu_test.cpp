/*
 * Checks that the main menu dispatches the caller's keys, reloads the gallery records each time it
 * draws, and that the intrusion response logs before it shows its screen. Each test copies the
 * gallery.dat fixture in as mural.dat where needed and scripts the caller's keys. It then runs the
 * step inside EndsTheCall, which passes only if the step throws DoorExit. Last, it counts or looks
 * up phrases in the captured output.
 */
#include "mural/main_menu.h"

#include <gtest/gtest.h>

#include "mural/gallery_store.h"
#include "mural_call.h"
#include "mural_test_files.h"

namespace mm {
namespace {

using test::CountOf;
using test::EndsTheCall;

// One scripted call: label becomes the test's name, keys are what the caller types, and the two
// counts are how often the menu text and the choice prompt must appear in the output.
struct MenuCase {
  const char* label;
  const char* keys;
  int menusDrawn;
  int choicePrompts;
};

class MainMenuTest : public ::testing::TestWithParam<MenuCase> {};

// Every script ends on a quit, so MainMenu must end the call by throwing; the four loaded records
// are the ones the gallery.dat fixture holds.
TEST_P(MainMenuTest, DispatchesTheChoiceAndAsksAgainOnAnyOtherKey) {
  test::TestDoor t;
  test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat");
  test::PrepareCall(t, GetParam().keys);
  Gallery gallery;
  EXPECT_TRUE(EndsTheCall([&] { MainMenu(t.door, gallery); }));
  std::string out = t.TakeOutput();
  // With "xq" the menu is counted once but the prompt twice, so a key the menu does not know asks
  // again without drawing the menu again.
  EXPECT_EQ(CountOf(out, "heck out the ANSI"), GetParam().menusDrawn);
  EXPECT_EQ(CountOf(out, "Your Choice? "), GetParam().choicePrompts);
  EXPECT_EQ(gallery.loadedCount, 4);
}

// The lambda turns each label into the test's name, so labels must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuTest,
    ::testing::Values(MenuCase{"Quit", "Q", 1, 1}, MenuCase{"LowerCaseQuit", "q", 1, 1},
                      MenuCase{"OtherKeyAsksAgain", "xq", 1, 2},
                      MenuCase{"EnterAloneAsksAgain", "\rQ", 1, 2},
                      // A view with no number returns to a redrawn, reloaded menu.
                      MenuCase{"ViewThenQuit", "c\rQ", 2, 2},
                      MenuCase{"VoteMenuQuitThenQuit", "vqq", 2, 3}),
    [](const auto& param) { return std::string(param.param.label); });

// The record is appended after the Gallery object exists but before the menu runs, so a count of
// five shows the menu reads mural.dat again when drawn; names[5] being the new one shows names are
// counted from 1.
TEST(MainMenuTest, ARecordAddedElsewhereIsListedAfterTheNextMenu) {
  test::TestDoor t;
  test::CopyMuralFixture("gallery.dat", t.dir.path(), "mural.dat");
  test::PrepareCall(t, "Q");
  Gallery gallery;
  AppendEntry(t.door, "From node 2", "p");
  EXPECT_TRUE(EndsTheCall([&] { MainMenu(t.door, gallery); }));
  EXPECT_EQ(gallery.loadedCount, 5);
  EXPECT_EQ(gallery.names[5], "From node 2");
}

// The expected log shows the caller's input upper-cased and the time from the test door's clock,
// and it must already be written when the call ends.
TEST(IntrusionResponseTest, LogsFirstThenShowsThePoliceScreenAndEndsTheCall) {
  test::TestDoor t;
  test::PrepareCall(t, "");
  t.door.state.InputResult = "a:";
  EXPECT_TRUE(EndsTheCall([&] { IntrusionResponse(t.door); }));
  EXPECT_EQ(test::FileText(t.dir / "MURAL.KIK"),
            "\r\nAnn Lee may have attemped enter your system illegally by entering this "
            "command,   A:\r\nThis happened on 12-10-2026 at: 20:19:02\r\n");
  std::string out = t.TakeOutput();
  // Each line is looked up on its own, so their order on the screen is not checked.
  for (const char* line :
       {"This is the Computer Police!", "You have attemped to enter this system illegally",
        "You have been found guilty, and therefore:", "YOU SHALL RETURN FROM WENCE YOU CAME !!!!!",
        "BYE BYE"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace mm
