// Pictures full of CP437 up arrows (the byte Ctrl-X) uploaded through the real door with
// real lrzsz senders: they arrive whole by every protocol, and a caller's cancel still ends
// the transfer at once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct Protocol {
  const char* letter;
  const char* sender;
};

class CtrlXPictureTest : public ::testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    fs::create_directories(dir_ / "outbox");
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
    auto options = BoardStart(WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines()),
                              gallery());
    options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(64 << 20);
    door_.emplace(options);
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  fs::path Outgoing(const std::string& bytes) {
    auto path = dir_ / "outbox" / "arrows.ans";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ::testing::AssertionResult ReachTransfer() {
    DoorProcess& door = *door_;
    if (auto menu = EnterMainMenu(door); !menu) return menu;
    door.Send("U");
    if (auto step = Step(door, "to upload?  ", "arrows\r"); !step) return step;
    if (auto step = Step(door, "Choose a protocol ", std::string(GetParam().letter) + "\r"); !step) {
      return step;
    }
    return Step(door, "START TRANSFER NOW", "");
  }

  TempDir dir_;
  std::optional<DoorProcess> door_;
};

// Runs of up arrows at the start, across the edges of 128- and 1024-byte blocks, and filling
// whole blocks; a whole number of blocks long, so XMODEM pads nothing.
std::string PictureOfUpArrows() {
  std::string picture = MakePicture("UP-ARROWS", 8192);
  for (auto [at, count] : {std::pair{200, 5}, std::pair{1020, 9}, std::pair{2000, 1100},
                           std::pair{4093, 6}, std::pair{8187, 5}}) {
    picture.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(count),
                    std::string(static_cast<std::size_t>(count), '\x18'));
  }
  return picture;
}

TEST_P(CtrlXPictureTest, ArrivesWholeAndTakesTheNextSlot) {
  std::string picture = PictureOfUpArrows();
  auto sent = Outgoing(picture);
  DoorProcess& door = *door_;
  ASSERT_TRUE(ReachTransfer());
  EXPECT_EQ(door.RunSender({GetParam().sender, sent.string()}, 30000), 0);
  ASSERT_TRUE(WaitForTransferEnd(door));
  door.Send("\r");
  ASSERT_TRUE(Step(door, "UP-ARROWS", ""));
  // Page by page to the end of the picture.
  while (door.Expect("Press (", 2000)) door.Send("\r");
  ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
  ASSERT_TRUE(Step(door, "Name you want on the Menu? ", "Arrows\r"));
  ASSERT_TRUE(Step(door, "Enter a Password ", "up\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(ReadFileBytes(gallery() / "2"), picture);
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "Arrows");
}

// The caller gives up half way: the sender, stopped, sends its Ctrl-X run between two
// blocks, and the door is back at the menu at once with nothing kept.
TEST_P(CtrlXPictureTest, ASenderStoppedHalfWayCancelsAtOnce) {
  auto sent = Outgoing(PictureOfUpArrows() + MakePicture("MORE", 4 << 20));
  DoorProcess& door = *door_;
  ASSERT_TRUE(ReachTransfer());
  // Paced at 200 KB/s, so the stop (SIGTERM: SIGINT only skips a file in sz) comes well
  // inside the transfer.
  std::string stopped = std::string("timeout -s TERM 2 ") + GetParam().sender +
                        " -q \"$0\" | { while :; do"
                        "  n=$(dd bs=4096 count=1 2>&1 >&3 | head -n 1);"
                        "  case \"$n\" in 0+0*) exit ;; esac; sleep 0.02;"
                        " done; } 3>&1";
  auto started = SteadyClock::now();
  door.RunSender({"sh", "-c", stopped, sent.string()}, 30000);
  ASSERT_TRUE(WaitForTransferEnd(door, 5000));
  auto took = SteadyClock::now() - started;
  std::printf("[ figures ] %s stopped after 2 s: transfer over after %lld ms\n",
              GetParam().sender,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_LT(took, std::chrono::seconds(10)) << "not the minute of sender silence";
  // Told how it ended, never that it was complete.
  ASSERT_TRUE(Step(door, "Press", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("Transfer complete!"), std::string::npos);
  EXPECT_TRUE(door.Output().find("Transfer cancelled!") != std::string::npos ||
              door.Output().find("Transfer failed!") != std::string::npos);
  EXPECT_FALSE(fs::exists(gallery() / "2"));
  EXPECT_EQ(ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat")).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Protocols, CtrlXPictureTest,
                         ::testing::Values(Protocol{"X", "sx"}, Protocol{"Y", "sb"},
                                           Protocol{"Z", "sz"}),
                         [](const auto& param) { return std::string(param.param.sender); });

}  // namespace
}  // namespace mm::test
