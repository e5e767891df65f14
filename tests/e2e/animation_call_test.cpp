// Animations through the real door: played at the call's line speed, ended by a key, and the
// same bytes as an animation sent at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_fixtures.h"
#include "e2e/sysop_terminal.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Frames that move the cursor up, the last one marked.
std::string Animation(int frames) {
  std::string text = "\x1b[0;1m";
  for (int frame = 0; frame < frames; ++frame) {
    text += "\x1b[A\x1b[1;3" + std::to_string(frame % 8) + "mframe " + std::to_string(frame) +
            " \xdb\xdb\xb2\xb1\xb0\r\n";
  }
  return text + "\x1b[0mLAST-FRAME\r\n";
}

// What the caller's line carries for it: the lines joined, then one NUL.
std::string OnTheLine(const std::string& animation) {
  std::string joined;
  for (char c : animation) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return joined + '\0';
}

class AnimationCall : public ::testing::Test {
 protected:
  // A call at `connectSpeed` (DOOR.SYS line 2) whose gallery's slot 1 is the animation; with
  // `sysopWatches` the local display is on (line 6).
  DoorProcessOptions Call(const std::string& connectSpeed, const std::string& animation,
                          bool sysopWatches = false) {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"Anim", "pw", "0", animation}});
    auto dropLines = RemoteDoorSysLines();
    dropLines[1] = connectSpeed;
    if (sysopWatches) dropLines[5] = "Y";
    return BoardStart(WriteBoardFiles(dir_ / "board", "door.sys", dropLines), gallery());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
};

TEST_F(AnimationCall, AKeyEndsThePlaybackAtOnceWithEveryByteDeliveredAndIsUsedUp) {
  // About 35 seconds at 2400 bps.
  const std::string animation = Animation(300);
  DoorProcess door(Call("2400", animation));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  ASSERT_TRUE(Step(door, "frame 1 ", ""));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  door.Drain(0);
  EXPECT_EQ(door.Output().find("LAST-FRAME"), std::string::npos) << "still playing";

  // Enter would also pass the pause after the picture, were it not used up.
  const auto key = std::chrono::steady_clock::now();
  door.Send("\r");
  ASSERT_TRUE(door.Expect(std::string("LAST-FRAME\0", 11), 3000)) << door.SinceMark();
  const auto ended = std::chrono::steady_clock::now() - key;
  EXPECT_LT(ended, std::chrono::seconds(2));
  ASSERT_TRUE(door.Expect("Press (", 3000));
  door.Drain(700);
  EXPECT_EQ(door.SinceMark().find("Your Choice?"), std::string::npos) << "the key was used up";

  auto start = door.Output().find("\x1b[0;1m\x1b[A");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(door.Output().substr(start, OnTheLine(animation).size()), OnTheLine(animation));
  ASSERT_TRUE(Step(door, "", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST_F(AnimationCall, TheSysopWatchesTheSamePlaybackAndAKeyThereEndsIt) {
  const std::string animation = Animation(300);
  DoorProcessOptions options = Call("2400", animation, true);
  SysopTerminal sysop;
  options.env["MURAL_CONSOLE"] = sysop.DevicePath();
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  ASSERT_TRUE(sysop.WaitForText("frame ", 1, 23)) << sysop.Screen();
  door.Drain(0);
  EXPECT_EQ(door.Output().find("LAST-FRAME"), std::string::npos) << "the caller's copy plays too";
  EXPECT_EQ(sysop.Screen().find("LAST-FRAME"), std::string::npos) << sysop.Screen();

  sysop.Type("x");
  ASSERT_TRUE(door.Expect(std::string("LAST-FRAME\0", 11), 3000)) << door.SinceMark();
  EXPECT_TRUE(sysop.WaitForText("LAST-FRAME", 1, 23, 3000)) << sysop.Screen();
  ASSERT_TRUE(Step(door, "Press (", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
}

// The caller's whole call, from the probe to the farewell, is the same with and without the
// playback pacing; without it the animation goes out at once.
TEST_F(AnimationCall, PlayedOrSentAtOnceTheCallerGetsTheSameBytes) {
  const std::string animation = Animation(40);
  std::string bytes[2];
  for (int paced = 0; paced < 2; ++paced) {
    DoorProcessOptions options = Call("115200", animation);
    if (paced == 0) options.env["MURAL_ANIMATION_BPS"] = "0";
    DoorProcess door(options);
    ASSERT_TRUE(EnterMainMenu(door));
    door.Send("C");
    ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
    ASSERT_TRUE(Step(door, "Press (", "\r"));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
    bytes[paced] = door.Output();
    std::filesystem::remove_all(dir_ / "board");
    std::filesystem::remove_all(gallery());
  }
  EXPECT_NE(bytes[0].find(OnTheLine(animation)), std::string::npos);
  EXPECT_EQ(bytes[1], bytes[0]);
}

}  // namespace
}  // namespace mm::test
