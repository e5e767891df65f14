// Callers who attack the line itself, many times over (more in the long mode): callers who
// stop reading in the middle of a long screen, and one ZMODEM batch far over the upload
// limit. Each prints the figures the reliability table quotes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "e2e/call_clock.h"
#include "reliability/scripted_caller.h"
#include "reliability/spinning_picture.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

std::vector<std::string> UploadFolders(const fs::path& gallery) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(gallery, ec)) {
    if (entry.is_directory(ec)) names.push_back(entry.path().filename().string());
  }
  return names;
}

// Several callers at once stop reading while a long animation is on its way. Each door
// must let go after a minute on its clock (here ten times as fast) and hand the drop file
// back; none may stay blocked.
TEST(LineStress, CallersWhoStopReadingAreLetGo) {
  const int callers = LongMode() ? 16 : 3;
  TempDir gallery, nodes;
  WriteOnePictureGallery(gallery.path(), SpinningPicture());
  std::map<std::string, std::string> env = {
      {"MURAL_UPLOAD_LIMIT", std::to_string(2 << 20)}};
  env = TenTimesFaster(DoorProcessOptions{.env = env}).env;
  std::vector<std::unique_ptr<ScriptedCaller>> lines;
  std::vector<std::string> dropBefore;
  for (int i = 0; i < callers; ++i) {
    fs::path node = nodes / ("node" + std::to_string(i));
    ScriptedCaller::WriteNodeFiles(node, "Caller " + std::to_string(i));
    dropBefore.push_back(ReadFileBytes(node / "door.sys"));
    lines.push_back(std::make_unique<ScriptedCaller>(gallery.path(), node,
                                                     "Caller " + std::to_string(i), env));
  }
  for (auto& line : lines) {
    ASSERT_TRUE(line->ReachMenu());
    line->door().Send("C");
    ASSERT_TRUE(line->Step("Choose a number to view ", "1\r"));
  }
  auto stopped = SteadyClock::now();
  double slowest = 0;
  int written = 0;
  for (int i = 0; i < callers; ++i) {
    ASSERT_TRUE(EndsUnread(lines[i]->door().pid(), 30000)) << "caller " << i << " pins its door";
    slowest = std::max(slowest, SecondsSince(stopped));
    EXPECT_EQ(lines[i]->door().WaitExit(), 0);
    bool handedBack =
        ReadFileBytes(nodes / ("node" + std::to_string(i)) / "door.sys") != dropBefore[i];
    EXPECT_TRUE(handedBack) << "caller " << i;
    written += handedBack ? 1 : 0;
  }
  std::printf(
      "[ figures ] %d callers who stopped reading at once: every door let go within %.1f s "
      "(a minute on a clock ten times as fast), %d of %d drop files written back\n",
      callers, slowest, written, callers);
}

// One sz batch of many files, far over the limit: the receiver is stopped as soon as the
// private folder holds more than the limit, and nothing is kept.
TEST(LineStress, ABatchFarOverTheLimitIsStoppedAtTheLimit) {
  const int files = LongMode() ? 200 : 40;
  const std::size_t fileSize = LongMode() ? (1 << 20) : (64 << 10);
  const int64_t limit = LongMode() ? (1 << 20) : (256 << 10);
  TempDir gallery, nodes, outbox;
  WriteOnePictureGallery(gallery.path(), "SPIN\r\n");
  std::string before = ReadFileBytes(gallery / "mural.dat");
  std::vector<std::string> argv{"sz", "-q"};
  std::string bytes(fileSize, 'x');
  for (int i = 0; i < files; ++i) {
    fs::path file = outbox / ("part" + std::to_string(i));
    std::ofstream(file, std::ios::binary) << bytes;
    argv.push_back(file.string());
  }
  ScriptedCaller line(gallery.path(), nodes / "node", "Batch Sender",
                      {{"MURAL_UPLOAD_LIMIT", std::to_string(limit)}});
  ASSERT_TRUE(line.ReachMenu());
  ASSERT_TRUE(line.StartUpload("part0"));
  std::atomic<bool> running{true};
  std::atomic<int64_t> largest{0};
  std::thread watcher([&] {
    while (running) {
      for (const auto& folder : UploadFolders(gallery.path())) {
        int64_t held = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(gallery / folder, ec)) {
          held += static_cast<int64_t>(entry.file_size(ec));
        }
        largest = std::max<int64_t>(largest, held);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  auto started = SteadyClock::now();
  line.door().RunSender(argv, 60000);
  ASSERT_TRUE(line.Step("Continue", "\r"));
  double stoppedAfter = SecondsSince(started);
  running = false;
  watcher.join();
  EXPECT_LE(largest, limit + 2 * static_cast<int64_t>(fileSize));
  ASSERT_TRUE(line.Step("Your Choice? ", "Q"));
  EXPECT_EQ(line.door().WaitExit(), 0);
  EXPECT_TRUE(UploadFolders(gallery.path()).empty());
  EXPECT_EQ(ReadFileBytes(gallery / "mural.dat"), before);
  std::printf(
      "[ figures ] one sz batch of %d files of %zu KiB (%zu MiB) with a %lld KiB limit: "
      "stopped after %.2f s, the largest private folder seen %.0f KiB, nothing kept\n",
      files, fileSize >> 10, (files * fileSize) >> 20, static_cast<long long>(limit >> 10),
      stoppedAfter, static_cast<double>(largest) / 1024);
}

}  // namespace
}  // namespace mm::test
