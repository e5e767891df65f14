// A board hands the caller's connection to the door on standard input/output ("/FD").
#include <gtest/gtest.h>

#include <string>

#include "e2e/board_call.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Counts occurrences of part in text, overlapping ones included, because each search resumes one
// byte past the last hit: Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Each test copies the fixture drop file to node/door.sys, names it in the door configuration by a
// DOS-style path, and starts the door with /fd, so the caller is on the door's pipes.
class FossilCall : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytesTo(dir_ / "node/door.sys", ReadFileBytes(FixtureFile("dropfile/door.sys")));
    WriteDoorConfig(dir_.path(), "NODE\\DOOR.SYS");
  }
  DoorProcessOptions Options() const { return {.args = {"door.cfg", "/fd"}, .cwd = dir_.path()}; }
  TempDir dir_;
};

TEST_F(FossilCall, AnsiCallerGetsColourAndQuitsWithTheFarewell) {
  DoorProcess door(Options());
  ASSERT_TRUE(QuitAtOnce(door));
  EXPECT_TRUE(door.Expect("Thank you for using ")) << door.SinceMark();
  EXPECT_EQ(door.WaitExit(), 0);
  // Answered the first time: one attempt (its test character before the request).
  EXPECT_EQ(Count(door.Output(), "\xc3\xa7\x1b[6n"), 1U);
  // The colour sequence and the door's name in the output show that the ANSI screens were sent
  // once the probe was answered.
  EXPECT_NE(door.Output().find("\x1b[1;33;40m"), std::string::npos);
  EXPECT_NE(door.Output().find("MURALMAKER"), std::string::npos);
}

TEST_F(FossilCall, SilentTerminalGetsPlainTextAfterTheTwoProbes) {
  DoorProcess door(Options());
  // Nothing answers the probes here, so the longer wait covers the time the door spends on both of
  // them before it goes on without ANSI.
  ASSERT_TRUE(door.Expect("Press (ENTER) to Continue", 15000)) << door.Output();
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Do you need help? [Y/N]"));
  door.Send("n");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  door.Send("q");
  // Without ANSI the farewell is centred with blanks: 25 before a 30-character line.
  EXPECT_TRUE(door.Expect("\r\n" + std::string(25, ' ') + "Thank you for using MURALMAKER\r\n"))
      << door.SinceMark();
  EXPECT_EQ(door.WaitExit(), 0);
  const std::string& out = door.Output();
  // Exactly two probes, and no escape byte anywhere after the last one, so the rest of the call is
  // plain text.
  ASSERT_EQ(Count(out, "\x1b[6n"), 2U);
  EXPECT_EQ(out.find('\x1b', out.rfind("\x1b[6n") + 1), std::string::npos);
}

TEST_F(FossilCall, HangingUpAtTheMenuWritesTheDropFileBackWithoutAFarewell) {
  DoorDay day;
  // DoorDay fixes the minute the door starts at, so the written-back drop file can be checked
  // against the minutes between that start and now.
  DoorProcess door(day.Set(Options()));
  ASSERT_TRUE(door.AnswerProbe());
  ASSERT_TRUE(door.Expect("Press"));
  door.Send("\r");
  ASSERT_TRUE(door.Expect("Do you need help"));
  door.Send("N");
  ASSERT_TRUE(door.Expect("Your Choice? "));
  // The caller drops at the main menu: the door still exits with 0, sends no farewell and still
  // writes the drop file back.
  door.HangUp();
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("Thank you"), std::string::npos);
  ExpectWrittenBack(ReadFileBytes(dir_ / "node/door.sys"),
                    ReadFileBytes(FixtureFile("e2e/door.sys.expected")), DoorDay::kStartMinute,
                    day.MinuteNow());
}

}  // namespace
}  // namespace mm::test
