// Two doors voting and uploading while the sysop's tool removes slots and resets the votes:
// no upload lost or doubled, no picture under another record's slot, no vote twice.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "mural/gallery_items.h"
#include "mural/number_text.h"
#include "reliability/scripted_caller.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

TEST(GalleryToolConcurrencyTest, DoorsAndToolShareTheGallery) {
  test::TempDir gallery, nodes, sources;
  test::BuildGallery(gallery.path(), test::GallerySpec{"", 12, {}, 0});
  const int callsPerNode = test::LongMode() ? 12 : 4;

  std::mutex mutex;
  std::vector<std::string> uploaded;
  std::atomic<int> doorsRunning{2};
  // Each iteration uses its own user and picture name, so a doubled record or a second vote by one
  // caller shows up as a duplicate in the final sets.
  auto node = [&](int number) {
    for (int call = 0; call < callsPerNode; ++call) {
      std::string user = "Node" + std::to_string(number) + " Call" + std::to_string(call);
      std::string name = "N" + std::to_string(number) + " Up" + std::to_string(call);
      auto source = sources.path() / ("n" + std::to_string(number) + "c" + std::to_string(call));
      test::WriteAll(source, test::PictureText(name));
      test::ScriptedCaller caller(gallery.path(), nodes.path() / source.filename(), user);
      ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
      ASSERT_TRUE(caller.VoteFor(1)) << caller.door().Output();
      ASSERT_TRUE(caller.StartUpload(source.filename().string()));
      ASSERT_TRUE(caller.SendPicture(source));
      ASSERT_TRUE(caller.FinishUpload(name, "pw"));
      ASSERT_TRUE(caller.door().Expect("Your Choice? "));
      {
        // Both node threads append to uploaded, so the mutex guards it. A name is added only once
        // the door is back at the menu after FinishUpload.
        std::lock_guard<std::mutex> hold(mutex);
        uploaded.push_back(name);
      }
      caller.door().Send("Q");
      EXPECT_EQ(caller.door().WaitExit(), 0);
    }
  };
  // An ASSERT failure inside node returns from that lambda only, so the decrement still runs.
  // Without it the tool loop below, which polls doorsRunning, would never end.
  auto guarded = [&](int number) {
    node(number);
    --doorsRunning;
  };
  std::thread first(guarded, 1), second(guarded, 2);

  // With a fixed seed, the order of removes and resets and the chosen slots repeat from run to
  // run, though their timing against the doors does not.
  std::mt19937 random(1212);
  int removals = 0, resets = 0;
  while (doorsRunning > 0) {
    // count can be stale by the time the tool runs, since doors keep appending. count > 4 keeps
    // removals from draining the gallery. With count 12, 1 + random() % 12 picks a slot from 1 to
    // 12.
    std::size_t count = test::RecordNames(gallery.path()).size();
    // The first change is a reset, so the counts and the voters list agree from then on.
    if (resets > 0 && random() % 3 != 0 && count > 4) {
      auto result = test::RunGalleryTool(
          gallery.path(), {"remove", std::to_string(1 + random() % count)});
      // A door may have appended meanwhile; a slot that went away since the count is fine.
      EXPECT_TRUE(result.code == 0 || result.err.find("no slot") != std::string::npos)
          << result.err;
      if (result.code == 0) ++removals;
    } else {
      EXPECT_EQ(test::RunGalleryTool(gallery.path(), {"reset-votes"}).code, 0);
      ++resets;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10 + random() % 60));
  }
  first.join();
  second.join();

  auto names = test::RecordNames(gallery.path());
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size()) << "a record doubled";
  // For example, 12 built records plus 8 uploads (two nodes of 4 calls each) minus 3 removals
  // gives 17 records.
  std::size_t expected = 12 + uploaded.size() - static_cast<std::size_t>(removals);
  EXPECT_EQ(names.size(), expected) << "uploads " << uploaded.size() << ", removals " << removals;
  // Every surviving name must be either a built record (its name begins with "Art ") or one
  // recorded upload; anything else is a garbled or foreign record.
  for (const auto& name : names) {
    bool known = name.starts_with("Art ") ||
                 std::find(uploaded.begin(), uploaded.end(), name) != uploaded.end();
    EXPECT_TRUE(known) << name;
  }
  EXPECT_EQ(test::MisalignedPictures(gallery.path()), "");

  // voters.dat holds one entry per vote cast, so a repeated entry means one caller voted twice.
  auto voters = ParseItems(test::ReadAll(gallery.path() / "voters.dat"));
  std::set<std::string> distinctVoters(voters.begin(), voters.end());
  EXPECT_EQ(distinctVoters.size(), voters.size()) << "a caller voted twice";
  // Each record's vote field is read as a number and rounded to a 16-bit integer, then summed for
  // the bound below.
  int votes = 0;
  for (const auto& record : ParseGalleryRecords(test::ReadAll(gallery.path() / "mural.dat"))) {
    votes += RoundToInt16(NumericValue(record.votes));
  }
  // A removed slot takes its votes along; its voters stay listed.
  EXPECT_LE(votes, static_cast<int>(voters.size()));
  // The tool's own check runs last, after both doors have exited and the tool loop has stopped.
  test::ToolResult check = test::RunGalleryTool(gallery.path(), {"check"});
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  std::printf("[ figures ] gallery tool beside two doors: %zu uploads, %d removals, %d vote "
              "resets; nothing lost, doubled or misaligned\n",
              uploaded.size(), removals, resets);
}

}  // namespace
}  // namespace mm
