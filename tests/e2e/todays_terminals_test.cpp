// Callers on today's terminals through the real door: a terminal that does not home on a
// clear, a UTF-8 terminal beside a code page 437 one, and the keys their terminals send.
// The caller's side is drawn by libvterm, which answers the door's probe from its cursor.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "e2e/caller_terminal.h"
#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "mural/password.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// A picture that draws something, clears the screen and draws again: on a PC the second
// part starts at the top left.
std::string PictureWithAClear() {
  return "\x1b[0;31mTHROWN AWAY\r\n\x1b[2J" + MakePicture("AFTER-THE-CLEAR", 1024);
}

class TodaysTerminals : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    std::filesystem::create_directories(dir_ / "outbox");
    WriteGallery(gallery(), {{"Blocks", "sun", "2", MakePicture("BLOCK-PICTURE", 1024)},
                             {"Cleared", "moon", "4", PictureWithAClear()}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  std::filesystem::path Outgoing(const std::string& name, const std::string& bytes) {
    auto path = dir_ / "outbox" / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  TempDir dir_;
  std::filesystem::path config_;
};

// One call with its caller's terminal.
struct Call {
  Call(const DoorProcessOptions& options, CallerCharsetUsed charset, bool homesOnClear = false)
      : door(options), terminal(door, charset, homesOnClear) {}
  DoorProcess door;
  CallerTerminal terminal;
};

// Probe answered by the terminal, intro passed, no help.
::testing::AssertionResult ToTheMenu(CallerTerminal& terminal) {
  for (auto [text, keys] : {std::pair{"Press (", "\r"}, {"Do you need help? ", "N"},
                            {"Your Choice? ", ""}}) {
    auto step = terminal.Step(text, keys);
    if (!step) return step;
  }
  return ::testing::AssertionSuccess();
}

// "" when both terminals show the same cells, otherwise where they differ and both screens.
std::string ScreenDifference(const CallerTerminal& a, const CallerTerminal& b) {
  const auto cellsA = a.Cells(), cellsB = b.Cells();
  for (std::size_t i = 0; i < cellsA.size(); ++i) {
    if (!(cellsA[i] == cellsB[i])) {
      const int row = static_cast<int>(i / CallerTerminal::kColumns) + 1;
      return "row " + std::to_string(row) + " column " +
             std::to_string(i % CallerTerminal::kColumns + 1) + ":\n" + a.Row(row) + "\n" +
             b.Row(row);
    }
  }
  return "";
}

TEST_F(TodaysTerminals, APictureLooksTheSameWhetherOrNotTheTerminalHomesOnAClear) {
  for (const char* slot : {"1", "2"}) {
    Call xterm(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437, false);
    Call pc(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437, true);
    for (Call* call : {&xterm, &pc}) {
      ASSERT_TRUE(ToTheMenu(call->terminal));
      call->door.Send("C");
      ASSERT_TRUE(call->terminal.Step("Choose a number to view ", std::string(slot) + "\r"));
      ASSERT_TRUE(call->terminal.WaitForText("to Continue"));
      call->terminal.Settle(300);
    }
    EXPECT_EQ(ScreenDifference(xterm.terminal, pc.terminal), "") << "slot " << slot;
    // The picture starts at the top left, where the door's clear left the cursor.
    const std::string marker = slot[0] == '1' ? "BLOCK-PICTURE" : "AFTER-THE-CLEAR";
    EXPECT_EQ(xterm.terminal.Row(1).substr(0, marker.size()), marker) << xterm.terminal.Screen();
  }
}

TEST_F(TodaysTerminals, AUtf8TerminalShowsWhatACodePage437TerminalShows) {
  Call utf8(BoardStart(config_, gallery()), CallerCharsetUsed::kUtf8);
  Call cp437(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437);
  struct Stop {
    const char* keys;  // typed before
    const char* shows;
    const char* what;
  };
  for (Call* call : {&utf8, &cp437}) ASSERT_TRUE(ToTheMenu(call->terminal));
  for (const Stop& stop : {Stop{"", "Your Choice? ", "the menu"},
                           Stop{"C", "Choose a number to view ", "the gallery list"},
                           Stop{"1\r", "to Continue", "a picture"}}) {
    for (Call* call : {&utf8, &cp437}) {
      call->door.Send(stop.keys);
      ASSERT_TRUE(call->terminal.WaitForText(stop.shows)) << call->terminal.Screen();
      call->terminal.Settle(300);
    }
    EXPECT_EQ(ScreenDifference(utf8.terminal, cp437.terminal), "") << stop.what;
    EXPECT_FALSE(utf8.terminal.ShowsReplacementCharacter()) << utf8.terminal.Screen();
  }
  // The picture's shades reached each terminal in its own encoding.
  EXPECT_NE(utf8.terminal.Screen().find("\u2591\u2592\u2593\u2502"), std::string::npos);
  EXPECT_NE(utf8.door.Output().find("\u2591\u2592\u2593\u2502"), std::string::npos);
  EXPECT_NE(cp437.door.Output().find("\xb0\xb1\xb2\xb3"), std::string::npos);
  EXPECT_EQ(cp437.door.Output().find("\u2591"), std::string::npos);
  for (Call* call : {&utf8, &cp437}) {
    call->door.Send("\rQ");
    EXPECT_EQ(call->door.WaitExit(), 0);
  }
}

TEST_F(TodaysTerminals, ACodePage437CallerGetsTheDoorsOwnBytesWithAHomeAfterEachClear) {
  Call cp437(BoardStart(config_, gallery()), CallerCharsetUsed::kCp437);
  ASSERT_TRUE(ToTheMenu(cp437.terminal));
  cp437.door.Send("C");
  ASSERT_TRUE(cp437.terminal.Step("Choose a number to view ", "1\r"));
  ASSERT_TRUE(cp437.terminal.Step("to Continue", "\rQ"));
  EXPECT_EQ(cp437.door.WaitExit(), 0);
  const std::string& out = cp437.door.Output();
  // The probe's test character comes first, then only the door's own bytes: the picture
  // as it is in its file, and a home right after every clear and nowhere else.
  ASSERT_EQ(out.substr(0, 7), "\r\xc3\xa7\x1b[6n");
  EXPECT_EQ(out.find("\xc3\xa7", 7), std::string::npos);
  const std::string picture = ReadFileBytes(gallery() / "1");
  const std::string firstLine = picture.substr(picture.find("\r\n") + 2, 70);
  EXPECT_NE(out.find(firstLine.substr(0, firstLine.find("\r\n"))), std::string::npos);
  std::size_t clears = 0;
  for (std::size_t at = out.find("\x1b[2J"); at != std::string::npos;
       at = out.find("\x1b[2J", at + 1)) {
    EXPECT_EQ(out.substr(at + 4, 3), "\x1b[H") << at;
    ++clears;
  }
  std::size_t homes = 0;
  for (std::size_t at = out.find("\x1b[H"); at != std::string::npos;
       at = out.find("\x1b[H", at + 1)) {
    ++homes;
  }
  EXPECT_GT(clears, 2u);
  EXPECT_EQ(homes, clears);
}

TEST_F(TodaysTerminals, AUtf8CallerUploadsWithSzAndThePictureArrivesByteForByte) {
  std::string picture = MakePicture("UTF8-UPLOAD");
  picture.replace(picture.size() - 10, 8, "\xdb\xdb\xb2\xb2\xff\x80\xc9\xbb");
  auto sent = Outgoing("sunrise.ans", picture);
  Call utf8(BoardStart(config_, gallery()), CallerCharsetUsed::kUtf8);
  ASSERT_TRUE(ToTheMenu(utf8.terminal));
  utf8.door.Send("U");
  ASSERT_TRUE(utf8.terminal.Step("to upload?  ", "sunrise\r"));
  ASSERT_TRUE(utf8.terminal.Step("Choose a protocol ", "Z\r"));
  ASSERT_TRUE(utf8.terminal.Step("START TRANSFER NOW", ""));
  EXPECT_EQ(utf8.door.RunSender({"sz", sent.string()}, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(utf8.door));
  utf8.door.Send("\r");
  ASSERT_TRUE(utf8.terminal.Step("UTF8-UPLOAD", ""));
  ASSERT_TRUE(utf8.terminal.Step("to Continue", "\r"));
  ASSERT_TRUE(utf8.terminal.Step("Is this screen OK ", "Y\r"));
  ASSERT_TRUE(utf8.terminal.Step("Name you want on the Menu? ", "Sunrise\r"));
  ASSERT_TRUE(utf8.terminal.Step("Enter a Password ", "rise\r"));
  ASSERT_TRUE(utf8.terminal.Step("Your Choice? ", "Q"));
  EXPECT_EQ(utf8.door.WaitExit(), 0);
  EXPECT_EQ(ReadFileBytes(gallery() / "3"), picture);
  EXPECT_FALSE(utf8.terminal.ShowsReplacementCharacter());
}

// The keys a terminal sends as sequences: arrows, Home/End, PgUp/PgDn, Insert, function
// keys in the xterm, VT220 and Linux console forms, and Delete.
constexpr std::string_view kUp = "\x1b[A", kLeft = "\x1b[D", kRight = "\x1bOC", kF1 = "\x1bOP",
                           kF5 = "\x1b[15~", kF12 = "\x1b[24~", kLinuxF1 = "\x1b[[A",
                           kPageUp = "\x1b[5~", kInsert = "\x1b[2~", kHome = "\x1b[H",
                           kDelete = "\x1b[3~";

std::string Keys(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out += piece;
  return out;
}

TEST_F(TodaysTerminals, KeySequencesNeverBecomeTextAndDeleteErases) {
  std::string picture = MakePicture("SENT-AS-PIC-ANS");
  auto sent = Outgoing("pic.ans", picture);
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  // The picture question: "[A" and the like would make the answer no number.
  door.Send("C");
  // CR LF is one Enter: the line feed does not pass the wait after the picture.
  ASSERT_TRUE(
      Step(door, "Choose a number to view ", Keys({kUp, kF1, "2", kPageUp, kLinuxF1, "\r\n"})));
  ASSERT_TRUE(Step(door, "AFTER-THE-CLEAR", ""));
  ASSERT_TRUE(Step(door, "Press (", ""));
  door.Drain(300);
  EXPECT_EQ(door.SinceMark().find("Your Choice? "), std::string::npos);
  // A line feed alone, as raw socket clients send it, is Enter.
  door.Send("\n");
  // The upload name: an arrow in the middle of "pic.ans" is no part of it.
  ASSERT_TRUE(Step(door, "Your Choice? ", "U"));
  ASSERT_TRUE(Step(door, "to upload?  ", Keys({"pic", kLeft, ".ans", kF5, "\r"})));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "X\r"));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  EXPECT_EQ(door.Output().find("Computer Police"), std::string::npos);
  EXPECT_EQ(door.RunSender({"sx", sent.string()}, 20000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");
  ASSERT_TRUE(Step(door, "SENT-AS-PIC-ANS", ""));
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Is this screen OK ", Keys({kRight, "Y", kF12, "\r"})));
  // A quote in the menu name is explained; keys in the name and password are no text.
  ASSERT_TRUE(Step(door, "Name you want on the Menu? ", "Say \"hi\"\r"));
  ASSERT_TRUE(Step(door, "A menu name cannot hold a double quote", ""));
  ASSERT_TRUE(Step(door, "Name you want on the Menu? ",
                   Keys({"My", kHome, " Pix", kDelete, "c", kInsert, "\r"})));
  ASSERT_TRUE(Step(door, "Enter a Password ", Keys({"se", kF1, "crex", kDelete, "t", kUp, "\r"})));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);

  EXPECT_EQ(ReadFileBytes(gallery() / "3"), picture);
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].name, "My Pic");
  EXPECT_TRUE(PasswordMatches(records[2].password, "secret"));
  EXPECT_FALSE(std::filesystem::exists(gallery() / "MURAL.KIK"));
}

}  // namespace
}  // namespace mm::test
