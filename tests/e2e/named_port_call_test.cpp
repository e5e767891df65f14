// A caller on a serial port the door opens by name (a terminal pair stands in for the
// modem's port): the door closes and reopens such a port when the caller is idle, and ends
// the call after the keyboard time-out. Neither may strike while a sender's bytes flow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <utility>

#include "e2e/call_clock.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/line_relay.h"
#include "e2e/wire_transcript.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The caller's end of the port: the master of a terminal pair whose other end the door
// opens by its device name.
class PortCaller {
 public:
  PortCaller() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      device_ = ::ptsname(master_);
    }
  }
  ~PortCaller() {
    if (master_ >= 0) ::close(master_);
  }
  PortCaller(const PortCaller&) = delete;
  PortCaller& operator=(const PortCaller&) = delete;

  int fd() const { return master_; }
  const std::string& device() const { return device_; }

  ::testing::AssertionResult Step(std::string_view text, std::string_view keys) {
    if (!transcript_.Expect(text)) {
      return ::testing::AssertionFailure() << "no \"" << text << "\" in:\n"
                                           << transcript_.SinceMark();
    }
    WriteAllTo(master_, std::string(keys));
    return ::testing::AssertionSuccess();
  }
  // Each text in turn, answered with its keys; stops at the first that does not come.
  ::testing::AssertionResult Steps(
      std::initializer_list<std::pair<std::string_view, std::string_view>> script) {
    for (const auto& [text, keys] : script) {
      if (auto step = Step(text, keys); !step) return step;
    }
    return ::testing::AssertionSuccess();
  }
  // What came before the sender runs on the line is passed over.
  void SkipSeen() { transcript_.SkipSeen(); }

 private:
  int master_;
  std::string device_;
  WireTranscript transcript_{master_};
};

// Megabytes that take the sender many seconds but draw over one spot, so no page ends.
std::string LongAnimation(const std::string& marker, std::size_t size) {
  std::string animation = "\x1b[1;33m" + marker + "\x1b[0m\r\n";
  for (int frame = 0; animation.size() < size; ++frame) {
    animation += "\x1b[2;1H\x1b[1;3" + std::to_string(frame % 8) + "mX";
  }
  return animation;
}

void SetOffset(const fs::path& file, const std::string& offset) {
  std::ofstream(file) << offset << "\n";
}

// Mid-upload the door's clock passes through the idle re-initialisation window and then
// far past the keyboard time-out; the upload still arrives whole and the call goes on.
TEST(NamedPortCall, AnUploadOutlastingTheIdleWatchesArrivesAndTheCallGoesOn) {
  TempDir dir;
  fs::path gallery = dir / "gallery";
  fs::create_directories(gallery);
  WriteGallery(gallery, {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
  fs::create_directories(dir / "outbox");
  std::string picture = LongAnimation("LONG-UPLOAD", 2 * 1024 * 1024);
  std::ofstream(dir / "outbox" / "sunrise", std::ios::binary) << picture;

  PortCaller caller;
  ASSERT_FALSE(caller.device().empty());
  fs::path offset = dir / "clock-offset";
  SetOffset(offset, "+0");
  DoorProcessOptions options =
      BoardStart(WriteBoardFiles(dir / "board", "door.sys", RemoteDoorSysLines()), gallery);
  options.args.pop_back();  // no FOSSIL: the door opens the port itself, by name
  options.env["MURAL_COM1"] = caller.device();
  options.env["MURAL_UPLOAD_LIMIT"] = std::to_string(4 * 1024 * 1024);
  DoorProcess door(UnderMovableClock(options, offset));

  ASSERT_TRUE(caller.Steps({{"\x1b[6n", "\x1b[1;1R"},
                            {"Press (", "\r"},
                            {"Do you need help? ", "N"},
                            {"Your Choice? ", "U"},
                            {"to upload?  ", "sunrise\r"},
                            {"Choose a protocol ", "Z\r"},
                            {"START TRANSFER NOW", ""}}));
  caller.SkipSeen();
  auto lastKey = SteadyClock::now();

  // The clock moves while the sender's bytes flow: into the idle window (50 to 55 s after
  // the last key) for two seconds, then five minutes on, past the 240 s time-out.
  std::thread clockMover([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto idle = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::now() - lastKey);
    SetOffset(offset, "+" + std::to_string(52 - idle.count()));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    SetOffset(offset, "+300");
  });
  auto started = SteadyClock::now();
  int senderStatus =
      RunSenderOnLine(caller.fd(), SlowSender(dir / "outbox" / "sunrise"), LineKind::kPlain, 60000);
  auto took = SteadyClock::now() - started;
  clockMover.join();
  EXPECT_EQ(senderStatus, 0);
  EXPECT_GT(took, std::chrono::seconds(5)) << "the clock moved before the upload ended";

  WriteAllTo(caller.fd(), "\r");
  ASSERT_TRUE(caller.Steps({{"LONG-UPLOAD", ""},
                            {"Press (", "\r"},
                            {"Is this screen OK ", "Y\r"},
                            {"Name you want on the Menu? ", "Sunrise\r"},
                            {"Enter a Password ", "rise\r"},
                            {"Your Choice? ", "Q"}}));
  EXPECT_EQ(door.WaitExit(), 0) << door.StderrText();
  EXPECT_EQ(ReadFileBytes(gallery / "2"), picture);
}

}  // namespace
}  // namespace mm::test
