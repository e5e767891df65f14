// Two nodes and the sysop's tool on one gallery at once: a slot number is only a name for
// what the caller was shown, so every vote and every picture lands where its caller meant.
#include <gtest/gtest.h>

#include "e2e/e2e_fixtures.h"
#include "e2e/screen_rows.h"
#include "mural/gallery_items.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Both notices are checked by ShowsNotice as the only text on row 10 of a cleared screen.
constexpr const char* kChanged = "Sorry, the gallery has just changed!";
constexpr const char* kNoPicture = "Sorry, there is no picture there!";

struct Owner {
  const char* name;
  const char* password;
};
// SetUp gives each owner one slot in this order, so slots 1 to 5 are Ann, Bob, Carol, Burps and
// Bouncer, and each password opens that owner's slot.
constexpr Owner kOwners[] = {{"Ann Art", "annpw"},         {"Bob Art", "bobpw"},
                             {"Carol Art", "carolpw"},     {"Burps Alove", "burpspw"},
                             {"Bouncer Two", "bouncerpw"}};

class SlotIdentityCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    std::vector<GallerySlot> slots;
    for (const auto& owner : kOwners) {
      // Each slot starts with no votes and a picture built from its owner's name, which the
      // viewing steps later look for.
      slots.push_back({owner.name, owner.password, "0", PictureText(owner.name)});
    }
    WriteGallery(gallery(), slots);
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  // A node of the board with its own caller.
  DoorProcessOptions Node(const std::string& node, const std::string& userName) {
    auto lines = RemoteDoorSysLines();
    // Entry 9 of the door.sys lines is replaced with the caller's name, so each node has its own
    // caller and the vote file records that name.
    lines[9] = userName;
    // Each node writes its board files into its own folder but both use the one gallery.
    return BoardStart(WriteBoardFiles(dir_ / node, "door.sys", lines), gallery());
  }
  std::filesystem::path Outgoing(const std::string& name, const std::string& bytes) {
    auto path = dir_ / name;
    WriteAll(path, bytes);
    return path;
  }
  std::string Votes(std::size_t slot) {
    // Slot numbers are 1-based; at() throws if the slot is past the last record.
    return ParseGalleryRecords(ReadAll(gallery() / "mural.dat")).at(slot - 1).votes;
  }

  TempDir dir_;
};

// The list's row of `slot` in the first column group: its number and name.
std::string ListEntry(const std::vector<std::string>& rows, int slot) {
  // Entry `slot` of the rows is the list line for that slot; its first 18 characters hold number
  // and name, and too few rows give "".
  return rows.size() > static_cast<std::size_t>(slot) ? rows[slot].substr(0, 18) : "";
}
std::string Entry(int slot, const std::string& name) {
  std::string entry = " " + std::to_string(slot) + "  " + name;
  // Padded with blanks to 18 characters, e.g. Entry(4, "Burps Alove") is " 4  Burps Alove" plus 3
  // blanks, and Entry(5, "") shows an empty slot.
  return entry + std::string(18 - entry.size(), ' ');
}

// The notice on its own on row 10 of a cleared screen.
::testing::AssertionResult ShowsNotice(DoorProcess& door, const std::string& notice) {
  // The mark comes before the wait so the screen read back starts where the notice's screen
  // begins.
  std::size_t from = OutputMark(door);
  if (!door.Expect("to Continue")) return ::testing::AssertionFailure() << door.SinceMark();
  auto rows = ScreenRows(door, from);
  // Row 10 is rows[9]; a shorter screen counts as an empty row and fails.
  std::string row = rows.size() < 10 ? "" : rows[9];
  std::size_t left = row.find_first_not_of(' ');
  // The notice must be the first non-blank text and be followed only by blanks.
  bool alone = left != std::string::npos && row.substr(left, notice.size()) == notice &&
               row.find_first_not_of(' ', left + notice.size()) == std::string::npos;
  if (!alone) {
    // On failure the interpreted screen is printed to show where the text went.
    return ::testing::AssertionFailure() << "no \"" << notice << "\" on row 10:\n"
                                         << InterpretAnsi(door.Output().substr(from));
  }
  return ::testing::AssertionSuccess();
}

TEST_F(SlotIdentityCallTest, AnUploadOnAnotherNodeIsInTheNextListAndAnEmptyNumberIsTold) {
  DoorProcess reader(Node("node1", "Ann Reader"));
  DoorProcess uploader(Node("node2", "Ed Uploader"));
  ASSERT_TRUE(EnterMainMenu(reader));
  ASSERT_TRUE(EnterMainMenu(uploader));

  // The reader sits at the menu while the other node uploads slot 6.
  auto sent = Outgoing("newcomer.ans", MakePicture("NEWCOMER-PICTURE"));
  uploader.Send("U");
  ASSERT_TRUE(Step(uploader, "to upload?", "NEWCOMER\r"));
  ASSERT_TRUE(Step(uploader, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(uploader.Expect("START TRANSFER NOW"));
  // The reader's node takes no part while node 2 uploads; the new picture becomes slot 6.
  ASSERT_EQ(uploader.RunSender({"sz", "-q", sent.string()}), 0);
  ASSERT_TRUE(WaitForTransferEnd(uploader));
  for (auto [text, keys] : {std::pair{"Continue", "\r"}, {"Continue", "\r"},
                            {"Is this screen OK", "Y\r"}, {"Name you want", "Newcomer\r"},
                            {"Enter a Password", "newpw\r"}, {"Your Choice? ", ""}}) {
    ASSERT_TRUE(Step(uploader, text, keys));
  }

  std::size_t from = OutputMark(reader);
  reader.Send("C");
  ASSERT_TRUE(reader.Expect("Choose a number to view "));
  // The list is built when C is pressed, so the reader, idle at the menu, sees the other node's
  // upload.
  EXPECT_EQ(ListEntry(ScreenRows(reader, from), 6), Entry(6, "Newcomer"));
  reader.Send("6\r");
  ASSERT_TRUE(Step(reader, "NEWCOMER-PICTURE", ""));
  ASSERT_TRUE(Step(reader, "to Continue", "\r"));

  // A number past the last record, and one past any slot: told, then the list again.
  for (const char* number : {"7", "99"}) {
    ASSERT_TRUE(Step(reader, "Your Choice? ", "C"));
    ASSERT_TRUE(Step(reader, "Choose a number to view ", std::string(number) + "\r"));
    ASSERT_TRUE(ShowsNotice(reader, kNoPicture)) << number;
    reader.Send("\r");
    // Enter at the list's prompt goes back to the main menu.
    ASSERT_TRUE(Step(reader, "Choose a number to view ", "\r"));
  }
  ASSERT_TRUE(Step(reader, "Your Choice? ", "Q"));
  EXPECT_EQ(reader.WaitExit(), 0);
  uploader.Send("Q");
  EXPECT_EQ(uploader.WaitExit(), 0);
}

TEST_F(SlotIdentityCallTest, AVoteAndAViewPickedBeforeTheSysopRemovesASlotAreAskedAgain) {
  DoorProcess voter(Node("node1", "Vi Voter"));
  DoorProcess viewer(Node("node2", "Ann Reader"));
  ASSERT_TRUE(EnterMainMenu(voter));
  ASSERT_TRUE(EnterMainMenu(viewer));
  voter.Send("V");
  ASSERT_TRUE(Step(voter, "Your Choice? ", "V"));
  std::size_t from = OutputMark(voter);
  ASSERT_TRUE(voter.Expect("gets your vote "));
  // Slot 4 shows Burps Alove before the sysop acts.
  EXPECT_EQ(ListEntry(ScreenRows(voter, from), 4), Entry(4, "Burps Alove"));
  viewer.Send("C");
  ASSERT_TRUE(viewer.Expect("Choose a number to view "));

  // Removing slot 1 shifts each later slot down one: Bob 1, Carol 2, Burps 3, Bouncer 4.
  ToolResult removed = RunGalleryTool(gallery(), {"remove", "1"});
  ASSERT_EQ(removed.code, 0) << removed.err;

  // "4 Burps Alove" as shown; slot 4 is Bouncer Two now.
  voter.Send("4\r");
  // The door refuses the vote and shows the notice rather than counting it for Bouncer Two.
  ASSERT_TRUE(ShowsNotice(voter, kChanged));
  from = OutputMark(voter);
  voter.Send("\r");
  ASSERT_TRUE(voter.Expect("gets your vote "));
  auto rows = ScreenRows(voter, from);
  EXPECT_EQ(ListEntry(rows, 3), Entry(3, "Burps Alove"));
  EXPECT_EQ(ListEntry(rows, 4), Entry(4, "Bouncer Two"));
  // Only four slots remain, so slot 5's line is empty.
  EXPECT_EQ(ListEntry(rows, 5), Entry(5, ""));
  voter.Send("3\r");
  ASSERT_TRUE(Step(voter, "Your Choice? ", "Q"));
  EXPECT_EQ(voter.WaitExit(), 0);

  // "2 Bob Art" as shown; slot 2 is Carol's now.
  viewer.Send("2\r");
  ASSERT_TRUE(ShowsNotice(viewer, kChanged));
  viewer.Send("\r");
  ASSERT_TRUE(Step(viewer, "Choose a number to view ", "1\r"));
  ASSERT_TRUE(Step(viewer, "picture of Bob Art", ""));
  // Enter leaves the picture and Q, sent with it, ends the call from the menu.
  ASSERT_TRUE(Step(viewer, "to Continue", "\rQ"));
  EXPECT_EQ(viewer.WaitExit(), 0);

  EXPECT_EQ(RecordNames(gallery()),
            (std::vector<std::string>{"Bob Art", "Carol Art", "Burps Alove", "Bouncer Two"}));
  // The vote went to Burps in slot 3 and Bouncer Two still has none.
  EXPECT_EQ(Votes(3), "1");
  EXPECT_EQ(Votes(4), "0");
  // One vote gives one line with the caller's name from the node's door.sys.
  EXPECT_EQ(ReadAll(gallery() / "voters.dat"), "\"Vi Voter\"\r\n");
  EXPECT_EQ(MisalignedPictures(gallery()), "");
}

TEST_F(SlotIdentityCallTest, AReplaceWhoseSlotMovedWritesNothingAndCarolKeepsHerPicture) {
  DoorProcess bob(Node("node1", "Bob Owner"));
  DoorProcess carol(Node("node2", "Carol Owner"));
  ASSERT_TRUE(EnterMainMenu(bob));
  ASSERT_TRUE(EnterMainMenu(carol));
  auto replacement = Outgoing("bobnew.ans", MakePicture("BOB-NEW-PICTURE"));
  // Goes from the menu to the start of Bob's upload of a replacement for `slot`, answering with
  // his password.
  auto replace = [&](int slot) {
    bob.Send("R");
    for (auto [text, keys] :
         {std::pair<std::string, std::string>{"wish to replace? ", std::to_string(slot) + "\r"},
          {"Password: ", "bobpw\r"}, {"FileName to replace", "BOBNEW\r"},
          {"Choose a protocol ", "Z\r"}, {"START UPLOAD OF REPLACEMENT", ""}}) {
      ASSERT_TRUE(Step(bob, text, keys));
    }
  };
  // Sends the file and confirms the screen; the door decides afterwards whether the replacement is
  // written.
  auto send = [&] {
    ASSERT_EQ(bob.RunSender({"sz", "-q", replacement.string()}), 0);
    ASSERT_TRUE(WaitForTransferEnd(bob));
    ASSERT_TRUE(Step(bob, "Continue", "\r"));
    ASSERT_TRUE(Step(bob, "Is this screen OK", "Y\r"));
  };

  replace(2);
  // While Bob's picture is on its way, the sysop takes slot 1 out: Carol's moves into 2.
  ToolResult removed = RunGalleryTool(gallery(), {"remove", "1"});
  ASSERT_EQ(removed.code, 0) << removed.err;
  send();
  // The picture arrives, but the slot picked is now Carol's, so the notice is shown instead.
  ASSERT_TRUE(ShowsNotice(bob, kChanged));
  // Then the gallery as it is now.
  std::size_t from = OutputMark(bob);
  bob.Send("\r");
  ASSERT_TRUE(bob.Expect("to Continue"));
  auto rows = ScreenRows(bob, from);
  EXPECT_EQ(ListEntry(rows, 1), Entry(1, "Bob Art"));
  EXPECT_EQ(ListEntry(rows, 2), Entry(2, "Carol Art"));
  bob.Send("\r");
  ASSERT_TRUE(bob.Expect("Your Choice? "));
  EXPECT_EQ(ReadAll(gallery() / "2"), PictureText("Carol Art"));
  // Neither file changed: the refused replacement wrote nothing.
  EXPECT_EQ(ReadAll(gallery() / "1"), PictureText("Bob Art"));

  // Carol's picture is hers on her node; Bob's new one goes where his slot is now.
  carol.Send("C");
  ASSERT_TRUE(Step(carol, "Choose a number to view ", "2\r"));
  ASSERT_TRUE(Step(carol, "picture of Carol Art", ""));
  ASSERT_TRUE(Step(carol, "to Continue", "\r"));
  // Picking Bob's slot as it now stands lets the replacement through.
  replace(1);
  send();
  ASSERT_TRUE(Step(bob, "Your Choice? ", "Q"));
  EXPECT_EQ(bob.WaitExit(), 0);
  EXPECT_EQ(ReadAll(gallery() / "1"), ReadAll(replacement));
  EXPECT_EQ(ReadAll(gallery() / "2"), PictureText("Carol Art"));
  EXPECT_EQ(ReadAll(gallery() / "4"), PictureText("Bouncer Two"));
  ASSERT_TRUE(Step(carol, "Your Choice? ", "Q"));
  EXPECT_EQ(carol.WaitExit(), 0);
  // No upload folder is left behind by either the refused or the accepted transfer.
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
}

}  // namespace
}  // namespace mm::test
