// muralmaker-gallery's "remove" killed with SIGKILL at random moments: the next door to start
// and the tool's own check must find a whole gallery, with every picture under the slot of
// its record and the removal either not begun or complete.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "reliability/scripted_caller.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

int64_t MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

TEST(GalleryToolKillTest, KilledRemovalIsFinishedOrNeverBegun) {
  test::TempDir gallery, nodes;
  test::BuildGallery(gallery.path(), test::GallerySpec{"", 80, {7, 40}});
  std::mt19937 random(20261212);

  // One whole removal first: how long the tool runs, so the kills land inside it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(test::RunGalleryTool(gallery.path(), {"remove", "1"}).code, 0);
  int64_t runMicros = std::max<int64_t>(MicrosSince(start), 1000);

  const int kills = test::LongMode() ? 300 : 6;
  int completed = 0, untouched = 0, journalled = 0;
  for (int run = 0; run < kills; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto before = test::RecordNames(gallery.path());
    if (before.size() < 10) {
      test::BuildGallery(gallery.path(), test::GallerySpec{"", 80, {7, 40}});
      before = test::RecordNames(gallery.path());
    }
    int slot = 1 + static_cast<int>(random() % before.size());
    {
      test::DoorProcess tool(
          test::GalleryToolOptions(gallery.path(), {"remove", std::to_string(slot)}));
      // Half the kills fall anywhere in the run, half inside the journalled part of it.
      if (run % 2 == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % runMicros));
      } else {
        auto journal = gallery.path() / "mural.jnl";
        for (int polls = 0; polls < 200000 && !std::filesystem::exists(journal); ++polls) {
          std::this_thread::sleep_for(std::chrono::microseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
      }
      ::kill(tool.pid(), SIGKILL);
      tool.WaitExit();
    }
    if (std::filesystem::exists(gallery.path() / "mural.jnl")) ++journalled;

    // A door starts on the folder: it reads the gallery as it finds it, finishing the cut.
    test::ScriptedCaller caller(gallery.path(), nodes.path() / std::to_string(run), "Sysop Check");
    ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
    caller.door().Send("Q");
    EXPECT_EQ(caller.door().WaitExit(), 0);

    auto after = test::RecordNames(gallery.path());
    auto removed = before;
    removed.erase(removed.begin() + (slot - 1));
    ASSERT_TRUE(after == before || after == removed) << after.size() << " records";
    (after == before ? untouched : completed)++;
    EXPECT_EQ(test::MisalignedPictures(gallery.path()), "");
    test::ToolResult check = test::RunGalleryTool(gallery.path(), {"check"});
    // Slots 7 and 40 were built without pictures; those records are reported (each with its
    // fix), nothing else.
    for (std::string line; const char c : check.out) {
      if (c != '\n') {
        line += c;
        continue;
      }
      EXPECT_TRUE(line.find("has no picture file") != std::string::npos ||
                  line.starts_with("  fix: put the picture back as file ") ||
                  line == "the gallery is valid")
          << line;
      line.clear();
    }
    if (HasFatalFailure()) return;
  }
  std::printf("[ figures ] gallery tool: %d removals killed at random moments (%lld us runs): "
              "%d completed (%d of them cut inside the journalled part and finished by the next "
              "door), %d not begun; every picture under its record\n",
              kills, static_cast<long long>(runMicros), completed, journalled, untouched);
}

}  // namespace
}  // namespace mm
