#include "platform/transfer/creation_order.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace mm {
namespace {

namespace fs = std::filesystem;

TEST(CreationOrderTest, TheFirstEntryMadeWinsWhateverItsNameOrTime) {
  test::TempDir dir;
  std::ofstream(dir / "before") << "made before the watch";
  CreationOrder order(dir.path());
  // Made within one tick of the file clock, in an order that neither name nor inode gives.
  for (const char* name : {"zfirst", "asecond", "mthird"}) std::ofstream(dir / name) << name;
  EXPECT_EQ(order.First(), "zfirst");
  std::ofstream(dir / "later") << "x";
  EXPECT_EQ(order.First(), "zfirst");
}

TEST(CreationOrderTest, AMoveCountsAndNothingMadeIsNothing) {
  test::TempDir dir;
  fs::create_directory(dir / "in");
  CreationOrder order(dir / "in");
  EXPECT_EQ(order.First(), std::nullopt);
  std::ofstream(dir / "outside") << "x";
  fs::rename(dir / "outside", dir / "in" / "moved");
  EXPECT_EQ(order.First(), "moved");
}

// Watches share one kernel instance: what an earlier watch left unread is not this one's.
TEST(CreationOrderTest, AnEarlierWatchsEventsAreNotTakenForThisOnes) {
  test::TempDir dir;
  fs::create_directory(dir / "earlier");
  fs::create_directory(dir / "now");
  {
    CreationOrder earlier(dir / "earlier");
    std::ofstream(dir / "earlier" / "left-unread") << "x";
  }
  CreationOrder order(dir / "now");
  std::ofstream(dir / "earlier" / "after-its-watch") << "x";
  std::ofstream(dir / "now" / "mine") << "x";
  EXPECT_EQ(order.First(), "mine");
}

TEST(CreationOrderTest, AFolderThatCannotBeWatchedKnowsNothing) {
  CreationOrder order("/nonexistent/folder");
  EXPECT_EQ(order.First(), std::nullopt);
  EXPECT_EQ(order.Made(), std::nullopt);
  EXPECT_EQ(order.Descriptor(), -1);
}

// Every entry made or moved in counts, told as it happens: the descriptor wakes a wait.
TEST(CreationOrderTest, CountsEveryEntryMadeAndSaysWhenThereIsNews) {
  test::TempDir dir;
  fs::create_directory(dir / "in");
  std::ofstream(dir / "in" / "before") << "x";
  CreationOrder order(dir / "in");
  EXPECT_EQ(order.Made(), 0u);
  pollfd quiet{order.Descriptor(), POLLIN, 0};
  EXPECT_EQ(::poll(&quiet, 1, 0), 0);
  for (int i = 0; i < 7; ++i) std::ofstream(dir / "in" / std::to_string(i));
  std::ofstream(dir / "outside") << "x";
  fs::rename(dir / "outside", dir / "in" / "moved");
  pollfd news{order.Descriptor(), POLLIN, 0};
  EXPECT_EQ(::poll(&news, 1, 0), 1);
  EXPECT_EQ(order.Made(), 8u);
  EXPECT_EQ(order.First(), "0");
  pollfd read{order.Descriptor(), POLLIN, 0};
  EXPECT_EQ(::poll(&read, 1, 0), 0) << "what was told has been taken in";
}

}  // namespace
}  // namespace mm
