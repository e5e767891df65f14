// Two callers on two nodes uploading into one gallery at the same moment.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "e2e/e2e_fixtures.h"
#include "mural/gallery_items.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Two doors run at once against one shared gallery folder, each with its own board folder and drop
// file; both are brought to the transfer prompt, their senders run on parallel threads, and both
// password answers go out together, so the two new records are written at the same moment and must
// still land in distinct slots 3 and 4.
TEST(UploadConcurrentTest, TwoUploadsAtOnceGetTwoSlotsAndTwoPictures) {
  TempDir dir;
  auto gallery = dir / "gallery";
  std::filesystem::create_directories(gallery);
  WriteGallery(gallery, {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"},
                         {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
  // The door is held by pointer so that `nodes(2)` can build two empty Nodes first and each door
  // is started later, inside the loop.
  struct Node {
    std::string menuName;
    std::string picture;
    std::filesystem::path sent;
    std::unique_ptr<DoorProcess> door;
  };
  std::vector<Node> nodes(2);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    auto lines = RemoteDoorSysLines();
    lines[3] = std::to_string(n + 1);  // node number
    lines[9] = "Caller " + std::to_string(n + 1);
    auto board = dir / ("node" + std::to_string(n + 1));
    auto config = WriteBoardFiles(board, "door.sys", lines);
    nodes[n].menuName = "Picture " + std::to_string(n + 1);
    nodes[n].picture = MakePicture("FROM-NODE-" + std::to_string(n + 1));
    // Each picture sits in its own node's board folder, so the two senders never read the same
    // path.
    nodes[n].sent = board / "art.ans";
    std::ofstream(nodes[n].sent, std::ios::binary) << nodes[n].picture;
    nodes[n].door = std::make_unique<DoorProcess>(BoardStart(config, gallery));
  }
  // Both doors reach START TRANSFER NOW one after the other before any sender starts, so the two
  // transfers overlap.
  for (auto& node : nodes) {
    ASSERT_TRUE(EnterMainMenu(*node.door));
    node.door->Send("U");
    ASSERT_TRUE(Step(*node.door, "to upload?  ", "art\r"));
    ASSERT_TRUE(Step(*node.door, "Choose a protocol ", "Z\r"));
    ASSERT_TRUE(Step(*node.door, "START TRANSFER NOW", ""));
  }
  // Each slot starts at -1, so a thread that never stores its result leaves a failing value; `n`
  // is captured by value, so each thread writes only its own index.
  std::vector<int> senderResults(nodes.size(), -1);
  std::vector<std::thread> senders;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    senders.emplace_back([&nodes, &senderResults, n] {
      senderResults[n] = nodes[n].door->RunSender({"sz", nodes[n].sent.string()}, 20000);
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(senderResults, std::vector<int>(nodes.size(), 0));
  for (auto& node : nodes) {
    ASSERT_TRUE(WaitForTransferEnd(*node.door));
    node.door->Send("\r");
    // "FROM-NODE-" is the shared prefix of both pictures, so the same step fits either node.
    ASSERT_TRUE(Step(*node.door, "FROM-NODE-", ""));
    ASSERT_TRUE(Step(*node.door, "Press (", "\r"));
    ASSERT_TRUE(Step(*node.door, "Is this screen OK ", "Y\r"));
    ASSERT_TRUE(Step(*node.door, "Name you want on the Menu? ", node.menuName + "\r"));
    // The door is stopped at the password question without an answer, so both doors wait there
    // until the next loop answers them together.
    ASSERT_TRUE(node.door->Expect("Enter a Password "));
  }
  // Both records are written at the same moment.
  for (auto& node : nodes) node.door->Send("secret\r");
  for (auto& node : nodes) {
    ASSERT_TRUE(Step(*node.door, "Your Choice? ", "Q"));
    EXPECT_EQ(node.door->WaitExit(), 0);
  }

  // The two seeded slots plus the two uploads make four records.
  auto records = ParseGalleryRecords(ReadFileBytes(gallery / "mural.dat"));
  ASSERT_EQ(records.size(), 4u);
  std::map<std::string, std::string> pictureOf;
  for (const auto& node : nodes) pictureOf[node.menuName] = node.picture;
  // Slots 3 and 4 are `records[2]` and `records[3]`; which node gets which slot is not fixed, so
  // each record is looked up by menu name, and erasing the name makes the second slot fail if it
  // repeats the first.
  for (std::size_t slot = 3; slot <= 4; ++slot) {
    const auto& record = records[slot - 1];
    ASSERT_EQ(pictureOf.count(record.name), 1u) << record.name;
    EXPECT_EQ(ReadFileBytes(gallery / std::to_string(slot)), pictureOf[record.name]);
    EXPECT_EQ(record.votes, "0");
    pictureOf.erase(record.name);
  }
}

}  // namespace
}  // namespace mm::test
