/*
 * Stress-tests the gallery store across processes. Eight forked children share one directory
 * seeded with ten records, and each one alternately appends entries and casts votes. The parent
 * then checks the data file and voter list for lost, doubled or misplaced records. A second test
 * forks a process that holds the gallery lock. It shows that a GalleryLock wait runs its watch
 * between tries, ends with whatever the watch throws, and takes the lock once the holder is gone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "mural/gallery_files.h"
#include "mural/gallery_items.h"
#include "mural/gallery_store.h"
#include "mural/voters.h"
#include "mural_test_files.h"
#include "support/test_door.h"

namespace mm {
namespace {

constexpr int kProcesses = 8;
constexpr int kOperations = 100;
constexpr int kSeedRecords = 10;

// Each child appends records and votes; every voter name is tried twice, so the second try
// must be refused whatever the other nodes do in between.
void RunNode(const std::filesystem::path& dir, int node) {
  test::TestDoor t;
  t.door.directory = dir;
  Gallery gallery;
  LoadGallery(t.door, gallery);
  std::string placed;
  // Even steps append and odd steps vote, so each node makes 50 append attempts and 50 votes.
  for (int i = 0; i < kOperations; ++i) {
    if (i % 2 == 0) {
      std::string name = "n" + std::to_string(node) + "-" + std::to_string(i);
      // A nonzero return is the slot the entry was placed in. It is stored in the record's
      // password field so the parent can check that slot later.
      if (int slot = AppendEntry(t.door, name, "p"))
        placed += FormatRecord({name, std::to_string(slot), ""});
    } else {
      // i / 4 gives odd steps 1 and 3 the same name, "voter N-0", then 5 and 7 the name "voter
      // N-1", and so on: 25 names per node, each tried twice.
      t.door.state.UserName = "voter " + std::to_string(node) + "-" + std::to_string(i / 4);
      // Votes land only on the ten seed records, slots 1 to 10.
      int slot = 1 + (node + i) % kSeedRecords;
      CastVote(t.door, gallery, slot, gallery.identities[slot]);
      // Reloading after each vote makes the next vote work from the file as the other nodes left
      // it.
      LoadGallery(t.door, gallery);
    }
  }
  test::WriteText(dir / ("placed-" + std::to_string(node)), placed);
}

TEST(GalleryConcurrencyTest, NodesAppendingAndVotingAtOnceLoseNothing) {
  test::TempDir shared;
  std::string seed;
  for (int i = 1; i <= kSeedRecords; ++i)
    seed += FormatRecord({"seed" + std::to_string(i), "p", "0"});
  test::WriteText(shared / "mural.dat", seed);

  std::vector<pid_t> children;
  for (int node = 0; node < kProcesses; ++node) {
    // A child catches every exception and leaves with _exit, which skips the atexit handlers and
    // stdio flushing of the copy of the test process it runs in.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int code = 0;
      try {
        RunNode(shared.path(), node);
      } catch (...) {
        code = 1;
      }
      ::_exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Appends stop at the 80th record.
  auto records = ParseGalleryRecords(test::FileText(shared / "mural.dat"));
  // 400 append attempts on top of 10 seeds, but the file stops growing at 80 records.
  ASSERT_EQ(records.size(), 80u);
  std::set<std::string> names;
  int votes = 0;
  for (const auto& record : records) {
    EXPECT_TRUE(names.insert(record.name).second) << record.name;
    EXPECT_EQ(record.password, "p");
    votes += std::stoi(record.votes);
  }
  for (int i = 1; i <= kSeedRecords; ++i)
    EXPECT_EQ(records[i - 1].name, "seed" + std::to_string(i));
  // Every append a node was told succeeded is in the slot it was given.
  std::size_t placedCount = 0;
  for (int node = 0; node < kProcesses; ++node) {
    for (const auto& placed :
         ParseGalleryRecords(test::FileText(shared / ("placed-" + std::to_string(node))))) {
      // RunNode stored the slot it was given in the password field.
      std::size_t slot = std::stoul(placed.password);
      ASSERT_TRUE(slot >= 1 && slot <= records.size());
      EXPECT_EQ(records[slot - 1].name, placed.name);
      ++placedCount;
    }
  }
  // All 70 records after the seeds were reported placed by some node.
  EXPECT_EQ(placedCount, records.size() - kSeedRecords);

  auto voters = ParseItems(test::FileText(shared / "voters.dat"));
  std::map<std::string, int> timesListed;
  for (const auto& voter : voters) ++timesListed[voter];
  // 8 nodes times 25 names each gives 200 names, each listed exactly once.
  EXPECT_EQ(timesListed.size(), static_cast<std::size_t>(kProcesses * kOperations / 4));
  for (const auto& [voter, times] : timesListed) EXPECT_EQ(times, 1) << voter;
  // The vote total equals the voters listed, so each accepted voter added exactly one vote.
  EXPECT_EQ(votes, static_cast<int>(voters.size()));
  EXPECT_FALSE(std::filesystem::exists(shared / "Muralbak.dat"));
}

// Another process holds the lock; a wait with a watch runs the watch between tries, ends
// with what it throws (the lock file closed), and takes the lock once it is free.
TEST(GalleryConcurrencyTest, AWatchedWaitEndsWithItsWatchAndTakesAFreedLock) {
  test::TempDir shared;
  // The holder writes one byte once it has the exclusive lock, so the parent only asks after the
  // lock is held.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    GalleryLock held(shared.path(), GalleryLock::kExclusive);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  struct Ended {};
  int watched = 0;
  // The shared request waits behind the exclusive holder. Its watch runs on each try and throws on
  // the fifth, and that exception leaves the constructor.
  EXPECT_THROW(GalleryLock(shared.path(), GalleryLock::kShared,
                           [&] {
                             if (++watched == 5) throw Ended{};
                           }),
               Ended);
  EXPECT_EQ(watched, 5);

  ::kill(holder, SIGKILL);
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  // This watch throws if it ever runs, so the lock must be taken on the first try.
  GalleryLock taken(shared.path(), GalleryLock::kExclusive, [] { throw Ended{}; });
  EXPECT_EQ(taken.mode(), GalleryLock::kExclusive);
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace mm
