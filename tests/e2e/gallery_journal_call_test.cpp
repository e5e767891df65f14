// A journal that does not fit the gallery (impossible numbers, a first step without its
// prepared file), planted for the real door and the real sysop's tool: whichever starts first
// sets it aside with a line in LINTEL.ERR, changes nothing, and goes on; `check` reports it.
#include <gtest/gtest.h>

#include <chrono>

#include "e2e/e2e_fixtures.h"
#include "mural/admin/gallery_journal.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

struct PlantedJournal {
  const char* label;
  const char* words;  // the journal without the gallery's fingerprint and line end
  bool doorFirst;     // else the sysop's tool comes first
};

class BadJournalTest : public ::testing::TestWithParam<PlantedJournal> {
 protected:
  void SetUp() override {
    fs::create_directories(gallery());
    BuildGallery(gallery(), GallerySpec{"", 3, {}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
    journal_ = std::string(GetParam().words) + " " +
               ContentHash(ReadFileBytes(gallery() / "mural.dat"));
    WriteAll(gallery() / "mural.jnl", journal_ + "\r\n");
  }
  fs::path gallery() const { return dir_ / "gallery"; }
  // The gallery's files as they are, but for what setting the journal aside may add or move.
  std::vector<std::pair<std::string, std::string>> GalleryFiles() const {
    auto files = Snapshot(gallery());
    std::erase_if(files, [](const auto& file) {
      return file.first == "mural.jnl" || file.first == "mural.jnl.bad" ||
             file.first == "LINTEL.ERR" || file.first == "mural.lck";
    });
    return files;
  }
  void StartTheDoor() {
    auto started = SteadyClock::now();
    DoorProcess door(BoardStart(config_, gallery()));
    ASSERT_TRUE(EnterMainMenu(door));
    std::printf("[ figures ] %s: door at its menu %lld ms after its start\n", GetParam().label,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           SteadyClock::now() - started)
                                           .count()));
    door.Send("C");
    for (const char* name : {"Art 1", "Art 2", "Art 3"}) ASSERT_TRUE(Step(door, name, ""));
    ASSERT_TRUE(Step(door, "Choose a number to view ", "3\r"));
    ASSERT_TRUE(Step(door, "picture of Art 3", ""));
    ASSERT_TRUE(Step(door, "Press (", "\r"));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
  }

  TempDir dir_;
  fs::path config_;
  std::string journal_;
};

TEST_P(BadJournalTest, IsSetAsideLoggedReportedAndNeverReplayed) {
  auto before = GalleryFiles();
  if (GetParam().doorFirst) {
    StartTheDoor();
  } else {
    ToolResult found = RunGalleryTool(gallery(), {"check"});
    EXPECT_EQ(found.code, 1);
    EXPECT_NE(found.out.find("problem: mural.jnl does not fit the gallery ("), std::string::npos)
        << found.out;
    EXPECT_TRUE(fs::exists(gallery() / "mural.jnl")) << "check alone changes nothing";
    ToolResult listed = RunGalleryTool(gallery(), {"list"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find("Art 3"), std::string::npos) << listed.out;
    StartTheDoor();
  }
  EXPECT_EQ(GalleryFiles(), before) << "nothing of the gallery moved";
  EXPECT_FALSE(fs::exists(gallery() / "mural.jnl"));
  EXPECT_EQ(ReadFileBytes(gallery() / "mural.jnl.bad"), journal_ + "\r\n");
  std::string log = ReadFileBytes(gallery() / "LINTEL.ERR");
  EXPECT_NE(log.find("Lintel: mural.jnl set aside as mural.jnl.bad, not replayed ("),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(journal_), std::string::npos) << log;

  ToolResult checked = RunGalleryTool(gallery(), {"check"});
  EXPECT_EQ(checked.code, 1);
  EXPECT_NE(checked.out.find("problem: mural.jnl.bad holds a change that did not fit the gallery "
                             "and was never replayed: " +
                             journal_),
            std::string::npos)
      << checked.out;
}

INSTANTIATE_TEST_SUITE_P(
    Journals, BadJournalTest,
    ::testing::Values(PlantedJournal{"ImpossibleCountDoorFirst", "remove restore 1 50000000", true},
                      PlantedJournal{"ImpossibleCountToolFirst", "remove restore 1 50000000", false},
                      PlantedJournal{"StageWithoutItsPreparedFile", "remove stage 1 3", true}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace mm::test
