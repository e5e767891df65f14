// The caller's line under attack, through the real door on its standard input and output:
// the sender's file mode, the time limit striking mid-upload, a board stopping the door
// with a signal, a sender that never starts or is cancelled, a batch far over the upload
// limit, and a caller who stops reading.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

mode_t ProcessUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

class TransferLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    fs::create_directories(dir_ / "outbox");
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
    galleryBefore_ = ReadFileBytes(gallery() / "mural.dat");
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  fs::path Outgoing(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    auto path = dir_ / "outbox" / name;
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, static_cast<fs::perms>(mode));
    return path;
  }
  DoorProcessOptions Start(std::vector<std::string> dropLines = RemoteDoorSysLines()) {
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", dropLines);
    return BoardStart(config_, gallery());
  }
  // Ended on the hang-up path: nothing kept, nothing left, the drop file handed back.
  void ExpectEndedInOrderKeepingNothing() {
    EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
    EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore_);
    EXPECT_FALSE(fs::exists(gallery() / "2"));
    auto written = ReadDosLines(dir_ / "board" / "door.sys");
    ASSERT_EQ(written.size(), 52u);
    EXPECT_EQ(written[16], "12-01-26") << "the drop file was written back";
  }
  ::testing::AssertionResult ReachTransfer(DoorProcess& door, const char* letter = "Z") {
    auto menu = EnterMainMenu(door);
    if (!menu) return menu;
    door.Send("U");
    if (auto step = Step(door, "to upload?  ", "sunrise\r"); !step) return step;
    if (auto step = Step(door, "Choose a protocol ", std::string(letter) + "\r"); !step) return step;
    return Step(door, "START TRANSFER NOW", "");
  }

  TempDir dir_;
  fs::path config_;
  std::string galleryBefore_;
};

// The sender transmits the file's mode; a set-user-ID program must not come out of it.
TEST_F(TransferLineTest, AnUploadSentWithModeSetUserIdArrivesAsPlainData) {
  for (const char* letter : {"Z", "Y"}) {
    SCOPED_TRACE(letter);
    fs::remove(gallery() / "2");
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
    std::string picture = MakePicture("SETUID-PICTURE");
    auto sent = Outgoing("sunrise", picture, 04755);
    DoorProcess door(Start());
    ASSERT_TRUE(ReachTransfer(door, letter));
    EXPECT_EQ(door.RunSender({*letter == 'Z' ? "sz" : "sb", sent.string()}, 20000), 0);
    ASSERT_TRUE(WaitForTransferEnd(door));
    // Held in the private folder while the caller looks at it: already plain.
    auto folders = PrivateUploadFolders(gallery());
    ASSERT_EQ(folders.size(), 1u);
    for (const auto& entry : fs::directory_iterator(gallery() / folders[0])) {
      EXPECT_EQ(entry.status().permissions(), static_cast<fs::perms>(0644 & ~ProcessUmask()))
          << entry.path();
    }
    door.Send("\r");
    ASSERT_TRUE(Step(door, "SETUID-PICTURE", ""));
    ASSERT_TRUE(Step(door, "Press (", "\r"));
    ASSERT_TRUE(Step(door, "Is this screen OK ", "Y\r"));
    ASSERT_TRUE(Step(door, "Name you want on the Menu? ", "Sunrise\r"));
    ASSERT_TRUE(Step(door, "Enter a Password ", "rise\r"));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
    ASSERT_EQ(ReadFileBytes(gallery() / "2"), picture);
    struct stat st {};
    ASSERT_EQ(::stat((gallery() / "2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644 & ~ProcessUmask());
  }
}

// The caller's time runs out while the sender is still sending: the receiver is stopped,
// nothing is kept, the time is charged and the call ends with the drop file handed back.
TEST_F(TransferLineTest, TheTimeLimitStrikingMidUploadEndsTheCallInOrder) {
  auto lines = RemoteDoorSysLines();
  lines[17] = "120";  // seconds left
  lines[18] = "2";    // minutes left
  auto sent = Outgoing("sunrise", MakePicture("LONG", 4 * 1024 * 1024));
  DoorProcessOptions options = TenSecondsBeforeAMinute(Start(lines));
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(8 * 1024 * 1024);
  DoorProcess door(options);
  ASSERT_TRUE(ReachTransfer(door));
  auto started = SteadyClock::now();
  door.RunSender(SlowSender(sent), 60000);
  EXPECT_EQ(door.WaitExit(), 0) << door.StderrText();
  EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(15)) << "ended by the time limit";
  ExpectEndedInOrderKeepingNothing();
  auto written = ReadDosLines(dir_ / "board" / "door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_LT(std::stoi(written[18]), 2) << "the transfer's minutes are charged";
}

// A caller who stops reading while a large picture is on its way is gone after a minute:
// the door does not stay blocked on the full line.
TEST_F(TransferLineTest, ACallerWhoStopsReadingIsTreatedAsGone) {
  // An animation: a megabyte drawn over one spot, so no page ends and no pause comes.
  std::string animation;
  for (int frame = 0; frame < 80000; ++frame) {
    animation += "\x1b[1;1H\x1b[1;3" + std::to_string(frame % 8) + "mX";
  }
  WriteGallery(gallery(), {{"Sunset", "sun", "2", animation + "\r\n"}});
  DoorProcessOptions options = TenTimesFaster(Start());
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(2 * 1024 * 1024);
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  auto stopped = SteadyClock::now();
  // Sixty seconds on the door's clock are six here; the line's buffers hold far less.
  ASSERT_TRUE(EndsUnread(door.pid(), 20000)) << "still blocked on the full line";
  EXPECT_GE(SteadyClock::now() - stopped, std::chrono::seconds(5));
  EXPECT_EQ(door.WaitExit(), 0);
  auto written = ReadDosLines(dir_ / "board" / "door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[16], "12-01-26") << "the drop file was written back";
}

// The time limit still strikes while the door waits on a caller who has stopped reading:
// the call ends then (ten seconds in), not a minute later.
TEST_F(TransferLineTest, TheTimeLimitStrikesWhileTheCallerIsNotReading) {
  std::string animation;
  for (int frame = 0; frame < 80000; ++frame) {
    animation += "\x1b[1;1H\x1b[1;3" + std::to_string(frame % 8) + "mX";
  }
  WriteGallery(gallery(), {{"Sunset", "sun", "2", animation + "\r\n"}});
  auto lines = RemoteDoorSysLines();
  lines[17] = "120";  // seconds left
  lines[18] = "2";    // minutes left
  DoorProcessOptions options = TenSecondsBeforeAMinute(Start(lines));
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(2 * 1024 * 1024);
  auto started = SteadyClock::now();
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("C");
  ASSERT_TRUE(Step(door, "Choose a number to view ", "1\r"));
  ASSERT_TRUE(EndsUnread(door.pid(), 30000));
  EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(20)) << "waited out the stall";
  EXPECT_EQ(door.WaitExit(), 0);
  auto written = ReadDosLines(dir_ / "board" / "door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[16], "12-01-26") << "the drop file was written back";
  EXPECT_LT(std::stoi(written[18]), 2) << "the minutes are charged";
}

// A board or service manager stopping the door ends the call as a hang-up does, wherever
// the caller is.
struct StopCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> steps;  // wait for text, then type keys
  bool midTransfer;
};

class StoppedBySignalTest : public TransferLineTest,
                            public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedBySignalTest, SigtermEndsTheCallAsAHangUp) {
  auto sent = Outgoing("sunrise", MakePicture("LONG", 4 * 1024 * 1024));
  DoorProcessOptions options = Start();
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(8 * 1024 * 1024);
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  for (const auto& [text, keys] : GetParam().steps) ASSERT_TRUE(Step(door, text, keys));
  if (GetParam().midTransfer) {
    std::thread stop([&door] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      ::kill(door.pid(), SIGTERM);
    });
    door.RunSender(SlowSender(sent), 30000);
    stop.join();
  } else {
    door.Drain(200);
    ::kill(door.pid(), SIGTERM);
  }
  EXPECT_EQ(door.WaitExit(), 0) << "ended in order, not by the signal";
  ExpectEndedInOrderKeepingNothing();
  EXPECT_EQ(door.SinceMark().find("Thank"), std::string::npos) << "no farewell to a gone caller";
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, StoppedBySignalTest,
    ::testing::Values(
        StopCase{"Menu", {}, false},
        StopCase{"PictureQuestion", {{"", "C"}, {"Choose a number to view ", ""}},
                 false},
        StopCase{"UploadName", {{"", "U"}, {"to upload?  ", "sun"}}, false},
        StopCase{"Password",
                 {{"", "R"},
                  {"What file number do you wish to replace? ", "1\r"},
                  {"Please enter Password: ", "su"}},
                 false},
        StopCase{"MidTransfer",
                 {{"", "U"},
                  {"to upload?  ", "sunrise\r"},
                  {"Choose a protocol ", "Z\r"},
                  {"START TRANSFER NOW", ""}},
                 true}),
    [](const auto& param) { return std::string(param.param.label); });

// A caller whose terminal has no sender: the transfer gives up after a minute of silence,
// or at once on five Ctrl-X, and the caller is back at the menu with nothing kept.
TEST_F(TransferLineTest, ASenderThatNeverStartsGivesUpAfterAMinute) {
  DoorProcess door(Start());
  ASSERT_TRUE(ReachTransfer(door));
  auto started = SteadyClock::now();
  ASSERT_TRUE(door.Expect("Transfer stopped: nothing came from your terminal program!", 75000));
  door.Send("\r");
  auto waited = SteadyClock::now() - started;
  EXPECT_GE(waited, std::chrono::seconds(59));
  EXPECT_LT(waited, std::chrono::seconds(65));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.Output().find("Transfer complete!"), std::string::npos);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore_);
}

TEST_F(TransferLineTest, FiveCtrlXCancelAtOnceForEveryProtocol) {
  DoorProcess door(Start());
  ASSERT_TRUE(EnterMainMenu(door));
  for (const char* letter : {"X", "Y", "Z"}) {
    SCOPED_TRACE(letter);
    door.Send("U");
    ASSERT_TRUE(Step(door, "to upload?  ", "sunrise\r"));
    ASSERT_TRUE(Step(door, "Choose a protocol ", std::string(letter) + "\r"));
    // Before the transfer: what the caller's terminal program must do, and the limit.
    ASSERT_TRUE(Step(door,
                     "Send the file with " + std::string(letter) +
                         "MODEM from your terminal program (at most 1048576 bytes)",
                     ""));
    ASSERT_TRUE(Step(door, "Ctrl-X five times cancels", ""));
    auto started = SteadyClock::now();
    door.Send(std::string(5, '\x18'));
    ASSERT_TRUE(door.Expect("Transfer cancelled!", 3000));
    door.Send("\r");
    EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2));
    ASSERT_TRUE(Step(door, "Your Choice? ", ""));
  }
  // Replacing a picture ends the same way, and the old picture stays.
  door.Send("R");
  ASSERT_TRUE(Step(door, "What file number do you wish to replace? ", "1\r"));
  ASSERT_TRUE(Step(door, "Please enter Password: ", "sun\r"));
  ASSERT_TRUE(Step(door, "FileName to replace # 1: ", "dawn\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "Ctrl-X five times cancels", std::string(5, '\x18')));
  ASSERT_TRUE(Step(door, "Transfer cancelled!", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", ""));
  EXPECT_EQ(door.Output().find("Transfer complete!"), std::string::npos);
  EXPECT_EQ(door.Output().find("File not found!"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(gallery() / "1"), "SUNSET-PICTURE\r\n");
  door.Send("Q");
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore_);
}

// One batch of many files far over the limit: the receiver is stopped as soon as the
// private folder holds more than the limit, so the disk never sees the rest.
TEST_F(TransferLineTest, ABatchOverTheLimitIsStoppedEarly) {
  constexpr int kFiles = 200;
  constexpr std::size_t kFileSize = 64 * 1024;
  constexpr int64_t kLimit = 256 * 1024;
  std::vector<std::string> argv{"sz", "-q"};
  for (int i = 0; i < kFiles; ++i) {
    argv.push_back(Outgoing("p" + std::to_string(i), MakePicture("P", kFileSize)).string());
  }
  DoorProcessOptions options = Start();
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(kLimit);
  DoorProcess door(options);
  ASSERT_TRUE(ReachTransfer(door));
  std::atomic<bool> running{true};
  std::atomic<int64_t> largest{0};
  std::thread watcher([&] {
    while (running) {
      for (const auto& folder : PrivateUploadFolders(gallery())) {
        int64_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(gallery() / folder, ec)) {
          bytes += static_cast<int64_t>(entry.file_size(ec));
        }
        largest = std::max<int64_t>(largest, bytes);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  door.RunSender(argv, 10000);
  ASSERT_TRUE(WaitForTransferEnd(door));
  running = false;
  watcher.join();
  EXPECT_LE(largest, kLimit + 2 * static_cast<int64_t>(kFileSize));
  door.Send("\r");
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(PrivateUploadFolders(gallery()).empty());
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore_);
}

}  // namespace
}  // namespace mm::test
