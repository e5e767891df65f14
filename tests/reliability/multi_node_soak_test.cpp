// Sixteen nodes run the real door on one gallery at once, each a scripted caller making
// random choices: viewing, results, votes, uploads with the real sz, and replacing its own
// pictures. Afterwards every accepted upload is a slot with its picture, every vote is
// counted once and every voter is listed once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "mural/gallery_items.h"
#include "mural/number_text.h"
#include "reliability/gallery_checks.h"
#include "reliability/scripted_caller.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

// Each node gets its own thread, work directory, drop file and door process, and all of them point
// at the one gallery directory.
constexpr int kNodes = 16;
// The gallery starts with this many records. View and Vote only pick slots 1 to kSeedSlots,
// because those exist from the start. Uploads land after them.
constexpr int kSeedSlots = 4;

// The menu name finds the upload again in mural.dat, and the password is what Replace must give.
// `picture` holds the last bytes the door accepted for the slot.
struct AcceptedUpload {
  std::string menuName, password, picture;
};

// What one node's caller saw the door accept.
struct NodeLog {
  std::vector<AcceptedUpload> uploads;
  std::map<int, int> votes;  // seed slot -> votes accepted
  int operations = 0;
  // Counts uploads the door turned away with "no room left", either before the name or after the
  // transfer. They are kept out of `uploads` and are not expected as slots.
  int refusedUploads = 0;
  std::string failure;  // the step that went wrong, with the door's output
};

// Each node and serial gives distinct bytes, so a slot holding another node's picture fails the
// byte comparison. `node % 8` picks one of the eight ANSI foreground colours. Node 0 draws the
// seed pictures, e.g. PictureText(0, 2) shows "Node 0 picture 2".
std::string PictureText(int node, int serial) {
  return "\x1b[2J\x1b[1;3" + std::to_string(node % 8) + "mNode " + std::to_string(node) +
         " picture " + std::to_string(serial) + "\x1b[0m\r\n";
}

class Node {
 public:
  // Seeding with 1000 + number gives each node the same run of choices every time, though how the
  // nodes interleave still varies.
  Node(int number, const std::filesystem::path& gallery, const std::filesystem::path& work)
      : number_(number),
        work_(work / ("node" + std::to_string(number))),
        random_(static_cast<unsigned>(1000 + number)),
        caller_(gallery, work_, "Node " + std::to_string(number) + " Caller"),
        gallery_(gallery) {}

  // Stops at the first failing step and returns the log so far with `failure` set. A clean run
  // must quit with Q and exit with code 0 within 30 seconds.
  NodeLog Run(int operations) {
    if (!caller_.ReachMenu()) return Fail("reaching the menu");
    for (int i = 0; i < operations; ++i) {
      // The draw 0–9 sets the mix: 0–1 view, 2 results, 3–4 vote, 5–7 upload and 8–9 replace. A
      // node with no accepted upload yet uploads on 8–9 instead, since Replace needs one of its
      // own.
      int choice = static_cast<int>(random_() % 10);
      bool ok = choice < 2                           ? View()
                : choice < 3                         ? Results()
                : choice < 5                         ? Vote()
                : choice < 8 || log_.uploads.empty() ? Upload(i)
                                                     : Replace(i);
      if (!ok) return Fail("operation " + std::to_string(i));
      ++log_.operations;
    }
    caller_.door().Send("Q");
    if (caller_.door().WaitExit(30000) != 0) return Fail("quitting");
    return log_;
  }

 private:
  // Keeps the step's name and the door's output since its last mark, for the test's failure
  // message.
  NodeLog Fail(const std::string& step) {
    log_.failure = step + ":\n" + caller_.door().SinceMark();
    return log_;
  }

  bool View() {
    caller_.door().Send("C");
    int slot = 1 + static_cast<int>(random_() % kSeedSlots);
    return caller_.Step("to view", std::to_string(slot) + "\r") && caller_.Step("Continue", "\r") &&
           caller_.door().Expect("Your Choice? ");
  }

  bool Results() {
    caller_.door().Send("V");
    return caller_.Step("Your Choice? ", "S") && caller_.Step("Continue", "\r") &&
           caller_.door().Expect("Your Choice? ");
  }

  // A node votes at most once. Later tries walk into the voting menu, wait for "already voted"
  // (Step with empty keys only waits) and leave with Q. The first vote is logged only after the
  // menu prompt returns.
  bool Vote() {
    if (voted_) {
      caller_.door().Send("V");
      return caller_.Step("Your Choice? ", "V") && caller_.Step("already voted", "") &&
             caller_.Step("Continue", "\r") && caller_.Step("Your Choice? ", "Q") &&
             caller_.door().Expect("Your Choice? ");
    }
    int slot = 1 + static_cast<int>(random_() % kSeedSlots);
    if (!caller_.StartVote(slot)) return false;
    if (!caller_.door().Expect("Your Choice? ")) return false;
    voted_ = true;
    ++log_.votes[slot];
    return true;
  }

  // The operation index serves as serial, so each call writes a new file N<node>S<serial> in the
  // node's work directory.
  std::filesystem::path WritePicture(int serial, std::string* text) {
    *text = PictureText(number_, serial);
    auto path = work_ / ("N" + std::to_string(number_) + "S" + std::to_string(serial));
    std::ofstream(path, std::ios::binary) << *text;
    return path;
  }

  bool Upload(int serial) {
    caller_.door().Send("U");
    // Index 1 is a refusal because the gallery is full. If neither text comes in time (-1), the
    // name is still sent and the check below fails the node.
    int first = caller_.ExpectFirst({"to upload?", "no room left"});
    if (first == 1) {
      ++log_.refusedUploads;
      return caller_.Step("Continue", "\r") && caller_.door().Expect("Your Choice? ");
    }
    std::string uploadName = "N" + std::to_string(number_) + "S" + std::to_string(serial);
    caller_.door().Send(uploadName + "\r");
    if (first != 0 || !caller_.Step("Choose a protocol ", "Z\r") ||
        !caller_.door().Expect("START TRANSFER NOW")) {
      return false;
    }
    AcceptedUpload upload{"Node" + std::to_string(number_) + " #" + std::to_string(serial),
                          "pw" + std::to_string(number_) + "x" + std::to_string(serial), ""};
    auto path = WritePicture(serial, &upload.picture);
    if (!caller_.SendPicture(path) || !caller_.FinishUpload(upload.menuName, upload.password))
      return false;
    // The gallery can fill while this transfer runs, so the door may still refuse after the
    // password. Only an upload that returns to the menu prompt is logged as accepted.
    int end = caller_.ExpectFirst({"Your Choice? ", "no room left"});
    if (end == 1) {
      ++log_.refusedUploads;
      return caller_.Step("Continue", "\r") && caller_.door().Expect("Your Choice? ");
    }
    if (end != 0) return false;
    log_.uploads.push_back(upload);
    return true;
  }

  // Replaces one of this node's own pictures, found by its menu name.
  bool Replace(int serial) {
    // A reference, so the accepted replacement's text is recorded in place.
    AcceptedUpload& own = log_.uploads[random_() % log_.uploads.size()];
    // The slot is looked up by menu name in the current mural.dat rather than remembered. If no
    // record has the name, the node fails.
    auto records = ParseGalleryRecords(test::ReadGalleryFile(gallery_));
    int slot = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].name == own.menuName) slot = static_cast<int>(i) + 1;
    }
    if (slot == 0) return false;
    std::string text;
    auto path = WritePicture(serial, &text);
    std::string uploadName = path.filename().string();
    if (!caller_.StartReplace(slot, own.password, uploadName) || !caller_.SendPicture(path) ||
        !caller_.FinishReplace() || !caller_.door().Expect("Your Choice? ")) {
      return false;
    }
    // Set only once the door is back at the menu, so the log holds the picture the slot must end
    // with.
    own.picture = text;
    return true;
  }

  int number_;
  std::filesystem::path work_;
  std::mt19937 random_;
  test::ScriptedCaller caller_;
  std::filesystem::path gallery_;
  NodeLog log_;
  bool voted_ = false;
};

TEST(MultiNodeSoakTest, SixteenNodesLoseAndDoubleNothing) {
  // With MURAL_LONG=1 each node runs 60 operations, 960 in all; otherwise 8 each, 128 in all.
  const int operations = test::LongMode() ? 60 : 8;
  test::TempDir gallery, work;
  std::string seed;
  // Seed records have password "seed" and zero votes. Their pictures are files named 1–4 beside
  // mural.dat.
  for (int slot = 1; slot <= kSeedSlots; ++slot) {
    seed += FormatRecord({"Seed " + std::to_string(slot), "seed", "0"});
    std::ofstream(gallery / std::to_string(slot), std::ios::binary) << PictureText(0, slot);
  }
  std::ofstream(gallery / "mural.dat", std::ios::binary) << seed;

  // Sized before any thread starts, and each thread writes only its own element.
  std::vector<NodeLog> logs(kNodes);
  std::vector<std::unique_ptr<Node>> nodes;
  for (int n = 0; n < kNodes; ++n)
    nodes.push_back(std::make_unique<Node>(n, gallery.path(), work.path()));
  std::vector<std::thread> threads;
  for (int n = 0; n < kNodes; ++n)
    threads.emplace_back([&, n] { logs[n] = nodes[n]->Run(operations); });
  for (auto& thread : threads) thread.join();
  nodes.clear();

  int totalOperations = 0, uploads = 0, refused = 0, votes = 0;
  for (int n = 0; n < kNodes; ++n) {
    EXPECT_EQ(logs[n].failure, "") << "node " << n;
    totalOperations += logs[n].operations;
    uploads += static_cast<int>(logs[n].uploads.size());
    refused += logs[n].refusedUploads;
  }

  auto records = ParseGalleryRecords(test::ReadGalleryFile(gallery.path()));
  int lost = 0, doubled = 0;
  std::map<std::string, int> slotOfName;
  // Menu names are unique per node and serial, so a name seen twice is a record written twice.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!slotOfName.emplace(records[i].name, static_cast<int>(i) + 1).second) ++doubled;
  }
  // Each accepted upload adds exactly one record and a refused one adds none. E.g. 20 accepted
  // uploads need 24 records.
  EXPECT_EQ(records.size(), static_cast<std::size_t>(kSeedSlots + uploads));
  for (const auto& log : logs) {
    for (const auto& upload : log.uploads) {
      auto found = slotOfName.find(upload.menuName);
      if (found == slotOfName.end()) {
        ++lost;
        continue;
      }
      // After a Replace, the slot must hold the replacement bytes; otherwise it must hold the
      // original upload.
      EXPECT_EQ(test::ReadFileBytes(gallery / std::to_string(found->second)), upload.picture)
          << upload.menuName;
    }
  }
  std::map<int, int> expectedVotes;
  for (const auto& log : logs)
    for (const auto& [slot, count] : log.votes) expectedVotes[slot] += count;
  for (int slot = 1; slot <= kSeedSlots; ++slot) {
    // The first four records are the seeds. A shortfall counts as lost and an excess as doubled: 3
    // accepted and 2 counted adds 1 to `lost`.
    int counted = RoundToInt16(NumericValue(records[slot - 1].votes));
    EXPECT_EQ(counted, expectedVotes[slot]) << "slot " << slot;
    votes += expectedVotes[slot];
    if (counted < expectedVotes[slot]) lost += expectedVotes[slot] - counted;
    if (counted > expectedVotes[slot]) doubled += counted - expectedVotes[slot];
  }
  std::map<std::string, int> listed;
  // Each node votes at most once under its own caller name. So voters.dat must list as many
  // distinct names as votes accepted, each name once.
  for (const auto& name : ParseItems(test::ReadGalleryFile(gallery.path(), "voters.dat")))
    ++listed[name];
  EXPECT_EQ(listed.size(), static_cast<std::size_t>(votes));
  for (const auto& [name, times] : listed) EXPECT_EQ(times, 1) << name;
  EXPECT_TRUE(test::LeftoversIn(gallery.path()).empty());
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(doubled, 0);
  std::printf(
      "[ figures ] %d nodes, %d operations (%d uploads accepted, %d refused as full, "
      "%d votes): %d records lost, %d doubled\n",
      kNodes, totalOperations, uploads, refused, votes, lost, doubled);
}

}  // namespace
}  // namespace mm
