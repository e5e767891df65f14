// A board that hands the door a terminal (pty) on standard input/output with "/FD": the
// terminal is the caller's line, never the sysop's screen.
#include <gtest/gtest.h>

#include <string>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/line_relay.h"
#include "e2e/pty_door.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

using namespace std::string_literals;

// An escape sequence, two bytes above 0x7f and CR LF line ends; the viewer test looks for its text
// and high bytes on the caller's line, and the upload test sends it inside a file that must arrive
// unchanged.
const std::string kPicture = "\x1b[1;33mHello \xff\xfe ANSI\r\nline two\r\n";

// Each test gets a fresh folder holding the fixture drop file, a configuration that names it and a
// one-slot gallery.
class StdioPtyCall : public ::testing::Test {
 protected:
  void SetUp() override {
    // ExpectWrittenBack later compares this copy with door.sys.expected, so it must start as the
    // fixture's exact bytes.
    WriteBytesTo(dir_ / "node/door.sys", ReadFileBytes(FixtureFile("dropfile/door.sys")));
    // The configuration names the drop file in DOS form, upper case with a backslash, while the
    // file sits at node/door.sys.
    WriteDoorConfig(dir_.path(), "NODE\\DOOR.SYS");
    // Slot 1 starts with 3 votes; the vote in the first test makes the saved line read 4.
    WriteGallery(dir_.path(), {{"Sunset", "sun1", "3", kPicture}});
  }
  // The configuration is relative to the folder the door starts in, and "/FD" puts the caller on
  // standard input/output.
  std::vector<std::string> Args() const { return {"door.cfg", "/FD"}; }
  void ReachMenu(PtyDoor& door) {
    // The door opens with a cursor position request; the reply is what a caller's terminal would
    // send back.
    ASSERT_TRUE(door.Expect("\x1b[6n")) << door.Output();
    door.Send("\x1b[1;1R");
    ASSERT_TRUE(door.Expect("Press"));
    door.Send("\r");
    ASSERT_TRUE(door.Expect("Do you need help"));
    door.Send("N");
    ASSERT_TRUE(door.Expect("Your Choice? "));
  }
  TempDir dir_;
};

TEST_F(StdioPtyCall, ViewsVotesAndQuitsOnTheTerminalLine) {
  DoorDay day;  // only the call's length is checked: no clock to set on the pty
  PtyDoor door(dir_.path(), Args());
  ReachMenu(door);
  door.Send("C");
  ASSERT_TRUE(door.Expect("Choose a number to view"));
  door.Send("1\r");
  // The s literal keeps the embedded NULs; the line carries a NUL before each CR LF of the
  // picture.
  EXPECT_TRUE(door.Expect("Hello \xff\xfe ANSI\0\r\nline two\0\r\n"s)) << door.SinceMark();
  ASSERT_TRUE(door.Expect("Press"));
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("V");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("V");
  ASSERT_TRUE(door.Expect("Which ANSI gets your vote"));
  door.Send("1\r");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("Q");
  EXPECT_TRUE(door.Expect("Thank you for using "));
  EXPECT_EQ(door.WaitExit(), 0);
  // The pty's modes after exit must equal those before the door started.
  ExpectSameModes(door.Modes(), door.ModesBefore());

  // The local screen's renderer (cursor hiding, the status rows) never reaches the caller.
  EXPECT_EQ(door.Output().find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(door.Output().find("HOME=Help"), std::string::npos);
  // One line per slot in quoted fields; the vote raised the count from 3 to 4.
  EXPECT_EQ(ReadFileBytes(dir_ / "mural.dat"), "\"Sunset\",\"sun1\",\"4\"\r\n");
  EXPECT_NE(ReadFileBytes(dir_ / "voters.dat").find("Joe Sample"), std::string::npos);
  // The written-back drop file may differ from the expected one only by the minutes the call
  // lasted, from kStartMinute to now.
  ExpectWrittenBack(ReadFileBytes(dir_ / "node/door.sys"),
                    ReadFileBytes(FixtureFile("e2e/door.sys.expected")), DoorDay::kStartMinute,
                    day.MinuteNow());
}

TEST_F(StdioPtyCall, UploadWithSzArrivesByteForByte) {
  // Appends 0xff, CAN and XON/XOFF, bytes that ZMODEM escapes on the line, to test that the
  // transfer undoes the escaping.
  std::string picture = kPicture + "\xff\x18\x11\x13\r\n";
  // Adds 64 bytes 1, 5, 9 ... 253, spread over the whole byte range.
  for (int i = 0; i < 64; ++i) picture += static_cast<char>(i * 4 + 1);
  WriteBytesTo(dir_ / "outbox/art.ans", picture);
  PtyDoor door(dir_.path(), Args());
  ReachMenu(door);
  door.Send("U");
  ASSERT_TRUE(door.Expect("to upload?"));
  door.Send("ART\r");
  ASSERT_TRUE(door.Expect("Choose a protocol"));
  door.Send("Z\r");
  ASSERT_TRUE(door.Expect("START TRANSFER NOW"));
  // sz runs on the pty's master side, so its ZMODEM stream reaches the door as caller input.
  EXPECT_EQ(RunSenderOnLine(door.fd(), {"sz", "-q", (dir_ / "outbox/art.ans").string()},
                            LineKind::kPlain),
            0);
  ASSERT_TRUE(door.Expect("Transfer complete!")) << door.SinceMark();
  door.Send("\r");
  ASSERT_TRUE(door.Expect("line two"));
  ASSERT_TRUE(door.Expect("Press"));
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Is this screen OK"));
  door.Send("Y\r");
  ASSERT_TRUE(door.Expect("Name you want on the Menu?"));
  door.Send("Dawn\r");
  ASSERT_TRUE(door.Expect("Enter a Password"));
  door.Send("pw\r");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
  // The upload is saved as the gallery's next slot, 2, byte for byte.
  EXPECT_EQ(ReadFileBytes(dir_ / "2"), picture);
}

// With the line hung up, the door must still exit with 0 and write the drop file back like a
// normal quit.
TEST_F(StdioPtyCall, HangingUpTheTerminalEndsTheCallAndWritesTheDropFileBack) {
  DoorDay day;  // only the call's length is checked: no clock to set on the pty
  PtyDoor door(dir_.path(), Args());
  ReachMenu(door);
  door.HangUp();
  EXPECT_EQ(door.WaitExit(), 0);
  ExpectWrittenBack(ReadFileBytes(dir_ / "node/door.sys"),
                    ReadFileBytes(FixtureFile("e2e/door.sys.expected")), DoorDay::kStartMinute,
                    day.MinuteNow());
}

}  // namespace
}  // namespace mm::test
