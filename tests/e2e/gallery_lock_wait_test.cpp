// A door waiting for the gallery lock that another process holds (another node, the sysop's
// tool, a hung process): the board's SIGTERM or SIGHUP still ends the call in order, with the
// drop file written back, and nothing of the gallery changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "e2e/e2e_fixtures.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The gallery lock held by this test process, as another node would hold it.
class HeldGalleryLock {
 public:
  explicit HeldGalleryLock(const fs::path& gallery) {
    fd_ = ::open((gallery / "mural.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
  }
  ~HeldGalleryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldGalleryLock(const HeldGalleryLock&) = delete;
  HeldGalleryLock& operator=(const HeldGalleryLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

struct WaitCase {
  const char* label;
  int signal;
  bool atTheVote;  // else the door waits from its start, before the intro
};

class LockWaitTest : public ::testing::TestWithParam<WaitCase> {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  fs::path gallery() const { return dir_ / "gallery"; }

  TempDir dir_;
  fs::path config_;
};

TEST_P(LockWaitTest, TheBoardsSignalEndsTheCallWithTheWriteBack) {
  const std::string galleryBefore = ReadFileBytes(gallery() / "mural.dat");
  std::optional<HeldGalleryLock> held;
  if (!GetParam().atTheVote) held.emplace(gallery());
  DoorProcess door(BoardStart(config_, gallery()));
  if (GetParam().atTheVote) {
    ASSERT_TRUE(EnterMainMenu(door));
    door.Send("V");
    ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
    ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", ""));
    held.emplace(gallery());
    door.Send("2\r");
  }
  ASSERT_TRUE(held->Held());
  ASSERT_EQ(door.WaitExit(1000), -1) << "the door waits for the lock";

  auto signalled = SteadyClock::now();
  ASSERT_EQ(::kill(door.pid(), GetParam().signal), 0);
  EXPECT_EQ(door.WaitExit(5000), 0) << "ended in order, not killed";
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - signalled);
  std::printf("[ figures ] %s while waiting for the lock: call ended in %lld ms\n",
              GetParam().label, static_cast<long long>(took.count()));
  auto written = ReadDosLines(dir_ / "board" / "door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[16], "12-01-26") << "the drop file was written back";
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.dat"), galleryBefore);
  EXPECT_FALSE(fs::exists(gallery() / "voters.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, LockWaitTest,
    ::testing::Values(WaitCase{"SigtermAtTheStart", SIGTERM, false},
                      WaitCase{"SighupAtTheStart", SIGHUP, false},
                      WaitCase{"SigtermAtTheVote", SIGTERM, true},
                      WaitCase{"SighupAtTheVote", SIGHUP, true}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm::test
