// A caller's sz batch of 20,000 empty files through the real door and real lrzsz: empty
// files weigh nothing against the upload's byte limit, so their number stops the receiver
// before the private folder holds more than a handful, and the call goes on.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEmptyFiles = 20000;

// Counts every entry made in one folder, as the kernel tells of it, until asked.
class EntriesMade {
 public:
  explicit EntriesMade(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watching_ = ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
  }
  ~EntriesMade() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Watching() const { return watching_; }
  // The count so far; nullopt when the kernel lost count.
  std::optional<int> Count() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    for (ssize_t got; (got = ::read(fd_, buffer.data(), buffer.size())) > 0;) {
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer.data() + at, sizeof event);
        if (event.mask & IN_Q_OVERFLOW) lost_ = true;
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && event.len > 0) ++made_;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    if (lost_) return std::nullopt;
    return made_;
  }

 private:
  int fd_;
  bool watching_ = false;
  bool lost_ = false;
  int made_ = 0;
};

class ManyEmptyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    fs::create_directories(dir_ / "outbox");
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  std::vector<fs::path> PrivateFolders() const {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(gallery(), ec)) {
      if (entry.is_directory(ec)) folders.push_back(entry.path());
    }
    return folders;
  }

  TempDir dir_;
  fs::path config_;
};

TEST_F(ManyEmptyFilesTest, AreStoppedAtAHandfulAndTheCallGoesOn) {
  std::vector<std::string> sender{"sz", "-q"};
  for (int i = 0; i < kEmptyFiles; ++i) {
    sender.push_back((dir_ / "outbox" / ("e" + std::to_string(i))).string());
    std::ofstream(sender.back());
  }
  DoorProcess door(BoardStart(config_, gallery()));
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("U");
  ASSERT_TRUE(Step(door, "to upload?  ", "empty\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Z\r"));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  // The private folder is there before the receiver runs.
  for (int tries = 0; tries < 200 && PrivateFolders().empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(PrivateFolders().size(), 1u);
  EntriesMade made(PrivateFolders()[0]);
  ASSERT_TRUE(made.Watching());

  door.RunSender(sender, 60000);
  ASSERT_TRUE(WaitForTransferEnd(door));
  std::optional<int> count = made.Count();
  ASSERT_TRUE(count.has_value());
  std::printf("[ figures ] sz batch of %d empty files: %d files made in the private folder\n",
              kEmptyFiles, *count);
  EXPECT_GE(*count, 1);
  EXPECT_LE(*count, 8);

  // Nothing kept, nothing left behind, and the gallery still takes a vote.
  ASSERT_TRUE(Step(door, "Transfer stopped: send one file, not a batch!", "\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "V"));
  ASSERT_TRUE(Step(door, "Which ANSI gets your vote ", "1\r"));
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_TRUE(PrivateFolders().empty());
  auto records = ParseGalleryRecords(ReadFileBytes(gallery() / "mural.dat"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].votes, "3");
  EXPECT_FALSE(fs::exists(gallery() / "2"));
}

}  // namespace
}  // namespace mm::test
