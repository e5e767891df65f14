/*
 * Runs the review queue end to end. QueueForReview puts each upload into REVIEW as a numbered
 * picture with an .entry file beside it. The gallery tool's pending, approve, reject, check and
 * backup commands and RecoverGallery then act on that folder. Each test starts from the three-slot
 * gallery SetUp builds and inspects the files directly afterward. The tests cover id numbering,
 * the queue's limit, a full gallery, bad ids, links, fields that would break mural.dat's quoting,
 * and what killed uploads and approvals leave.
 */
#include "mural/review_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "mural/admin/gallery_tool.h"
#include "mural/admin/review_commands.h"
#include "mural/gallery_items.h"
#include "mural/gallery_recovery.h"
#include "platform/system/file_error.h"
#include "support/gallery_builder.h"
#include "support/test_door.h"

namespace mm {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test::FolderContents;
using test::ReadAll;
using test::WriteAll;

// A fixed upload time lets the pending listing and the uploader record be compared exactly.
constexpr ClockReading kUploadTime{2026, 12, 11, 21, 5, 9};
// A hash as the door stores it; the queue never looks inside.
constexpr const char* kHashed = "$y$j9T$salt$HashOfTheCallersPassword";

// Pictures differ only in their text, so two compare equal only when built from the same word.
std::string Picture(const std::string& what) {
  return "\x1b[2J\x1b[1;36m" + what + "\r\n";
}

// The exit code and both output streams of one tool run.
struct ToolRun {
  int code;
  std::string out, err;
};

class ReviewQueueTest : public ::testing::Test {
 protected:
  // Three slots, so the first approval in each test lands in slot 4.
  void SetUp() override { test::BuildGallery(dir(), {"", 3, {}}); }
  const fs::path& dir() const { return t.dir.path(); }
  fs::path review() const { return dir() / "REVIEW"; }

  // Returns the id QueueForReview gives, or 0 when the queue had no room, while holding the
  // exclusive gallery lock.
  int Queue(const std::string& menuName, const std::string& picture) {
    ReviewEntry entry{0, menuName, kHashed,
                      DescribeUpload(picture, "Grace Hopper", "ZMODEM", kUploadTime)};
    GalleryLock lock(dir(), GalleryLock::kExclusive);
    return QueueForReview(dir(), picture, entry, lock);
  }
  // Runs the real command table, so each test goes through the tool's own argument checks.
  ToolRun Run(std::vector<std::string> args) {
    std::ostringstream out, err;
    ToolContext context{t.door, out, err, [] { return std::string(); }};
    int code = RunGalleryTool(args, context, GalleryCommands());
    return {code, out.str(), err.str()};
  }
  // Recovery as a start of the gallery runs it, under the exclusive lock.
  void Recover() {
    GalleryLock lock(dir(), GalleryLock::kExclusive);
    RecoverGallery(dir(), lock);
  }
  // Ids in the order ReadReviewQueue gives them; entries it refuses to read are absent.
  std::vector<int> QueuedIds() {
    std::vector<int> ids;
    for (const auto& entry : ReadReviewQueue(dir())) ids.push_back(entry.id);
    return ids;
  }
  // The first steps of an approval of `id` as slot 4, as a kill after them leaves it.
  void ApproveCutShort(int id, bool recordAppended) {
    auto entry = ReadReviewEntry(dir(), id);
    ASSERT_TRUE(entry);
    UploaderRecord record = entry->upload;
    // The reviewId ties slot 4's uploader record to the entry, which is how recovery and check
    // tell a copy of a waiting entry.
    record.reviewId = std::to_string(id);
    GalleryLock lock(dir(), GalleryLock::kExclusive);
    WriteUploaderRecord(dir(), 4, record, lock);
    // The picture is copied into slot 4 while the entry stays in REVIEW.
    WriteAll(dir() / "4", ReadAll(ReviewPicturePath(dir(), id)));
    // With recordAppended the gallery line exists, and recovery then keeps the slot and finishes
    // the approval.
    if (recordAppended) {
      std::ofstream(dir() / "mural.dat", std::ios::app) << "\"Approved\",\"" << kHashed
                                                          << "\",\"0\"\r\n";
    }
  }

  // Owns the temporary folder every path in the tests is under.
  test::TestDoor t;
};

TEST_F(ReviewQueueTest, AnApprovedEntryBecomesTheNextSlotWithItsRecord) {
  std::string picture = Picture("Sunrise");
  ASSERT_EQ(Queue("Sunrise", picture), 1);
  ASSERT_EQ(Queue("Second", Picture("Second")), 2);
  EXPECT_EQ(test::RecordNames(dir()).size(), 3u) << "a queued upload takes no slot";

  ToolRun pending = Run({"pending"});
  ASSERT_EQ(pending.code, 0) << pending.err;
  // A pending line holds the id, the padded menu name, the uploader, the upload time to the
  // minute, the size in bytes and the protocol.
  EXPECT_THAT(pending.out, HasSubstr("  1  Sunrise          by Grace Hopper 2026-12-11 21:05  " +
                                     std::to_string(picture.size()) + " bytes  ZMODEM\n"));
  EXPECT_THAT(pending.out, HasSubstr("\n2 pictures wait\n"));

  ToolRun approve = Run({"approve", "1"});
  ASSERT_EQ(approve.code, 0) << approve.err;
  EXPECT_EQ(approve.out, "review entry 1 approved as slot 4\n");
  // The approved record is appended fourth, with the stored hash copied as it is and zero votes.
  auto records = ParseGalleryRecords(ReadAll(dir() / "mural.dat"));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].name, "Sunrise");
  EXPECT_EQ(records[3].password, kHashed);
  EXPECT_EQ(records[3].votes, "0");
  EXPECT_EQ(ReadAll(dir() / "4"), picture);
  auto record = ReadUploaderRecord(dir(), 4, picture);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->uploader, "Grace Hopper");
  EXPECT_EQ(record->protocol, "ZMODEM");
  EXPECT_EQ(record->reviewId, "1");
  EXPECT_EQ(record->when.minute, kUploadTime.minute) << "the upload's time, not the approval's";
  // An approval removes both files of the entry.
  EXPECT_FALSE(fs::exists(review() / "1"));
  EXPECT_FALSE(fs::exists(review() / "1.entry"));

  // A reject deletes both files and adds no slot, so the gallery keeps its four records.
  ToolRun reject = Run({"reject", "2"});
  ASSERT_EQ(reject.code, 0) << reject.err;
  EXPECT_FALSE(fs::exists(review() / "2"));
  EXPECT_FALSE(fs::exists(review() / "2.entry"));
  EXPECT_EQ(test::RecordNames(dir()).size(), 4u);
  EXPECT_EQ(Run({"pending"}).out, "nothing waits\n");
}

TEST_F(ReviewQueueTest, AnIdIsNeverGivenTwice) {
  ASSERT_EQ(Queue("One", Picture("1")), 1);
  // After 1 is rejected the next upload still gets 2, and after 2 is approved the next gets 3, so
  // ids come from a kept counter and not from the files left.
  ASSERT_EQ(Run({"reject", "1"}).code, 0);
  EXPECT_EQ(Queue("Two", Picture("2")), 2);
  ASSERT_EQ(Run({"approve", "2"}).code, 0);
  EXPECT_EQ(Queue("Three", Picture("3")), 3);
  // An entry numbered past the counter (put back from a backup) is not given again either.
  WriteAll(review() / "9", Picture("9"));
  WriteAll(review() / "9.entry", ReadAll(review() / "3.entry"));
  // With entry 9 present the next id is 10, one past the highest found, not 4 from the counter.
  EXPECT_EQ(Queue("Ten", Picture("10")), 10);
}

TEST_F(ReviewQueueTest, AFullQueueTakesNothingMore) {
  for (std::size_t i = 1; i <= kReviewQueueLimit; ++i) {
    // Ids run from 1 to kReviewQueueLimit; the listing below shows the limit is 20.
    ASSERT_EQ(Queue("Art", Picture(std::to_string(i))), static_cast<int>(i));
  }
  EXPECT_FALSE(ReviewQueueHasRoom(dir()));
  auto before = FolderContents(review());
  // The refused upload returns 0 and REVIEW is unchanged file for file, so no part of it is left
  // behind.
  EXPECT_EQ(Queue("One too many", Picture("more")), 0);
  EXPECT_EQ(FolderContents(review()), before);
  EXPECT_THAT(Run({"pending"}).out, HasSubstr("\n20 pictures wait\n"));
}

TEST_F(ReviewQueueTest, ApprovalIsRefusedWithNothingChangedWhenTheGalleryIsFull) {
  ASSERT_EQ(Queue("Late", Picture("late")), 1);
  // The gallery is rebuilt with 80 slots, and the error shows that count is what leaves no room.
  test::BuildGallery(dir(), {"", 80, {}});
  auto before = FolderContents(dir());
  auto queued = FolderContents(review());
  ToolRun run = Run({"approve", "1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("no room left: the gallery has 80 slots; review entry 1 still waits"));
  // Exit code 1 with both folders unchanged: nothing is copied before the room check.
  EXPECT_EQ(FolderContents(dir()), before);
  EXPECT_EQ(FolderContents(review()), queued);
}

TEST_F(ReviewQueueTest, AnIdThatIsNotOneIsRefusedBeforeAnyFileIsTouched) {
  ASSERT_EQ(Queue("Kept", Picture("kept")), 1);
  WriteAll(dir() / "x", "outside the queue");
  auto before = FolderContents(dir());
  auto queued = FolderContents(review());
  struct Case {
    const char* id;
    const char* why;
  };
  // Path pieces, a leading zero, a sign, zero, ten digits, a suffix and an escape are all refused
  // with the same message. Only a well-formed id that is not queued gets "no review entry".
  for (const Case& c : {Case{"../x", "is not a review entry ID"},
                        Case{"1/../../etc", "is not a review entry ID"},
                        Case{"01", "is not a review entry ID"},
                        Case{"-1", "is not a review entry ID"},
                        Case{"0", "is not a review entry ID"},
                        Case{"1234567890", "is not a review entry ID"},
                        Case{"1.entry", "is not a review entry ID"},
                        Case{"\x1b[2J", "is not a review entry ID"},
                        Case{"7", "no review entry 7"}}) {
    for (const char* command : {"approve", "reject"}) {
      SCOPED_TRACE(std::string(command) + " " + c.id);
      ToolRun run = Run({command, c.id});
      EXPECT_EQ(run.code, 1);
      EXPECT_THAT(run.err, HasSubstr(c.why));
      // The escape byte in the id must not reach stderr raw.
      EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "shown as a glyph, not sent";
    }
  }
  // The file x beside REVIEW is still there, so "../x" never reached it.
  EXPECT_EQ(FolderContents(dir()), before);
  EXPECT_EQ(FolderContents(review()), queued);
}

TEST_F(ReviewQueueTest, LinksAreNeverFollowed) {
  test::TempDir elsewhere;
  WriteAll(elsewhere.path() / "secret", "not art");
  // A link at an entry's name is not an entry, nor is a link at its picture's name approved.
  ASSERT_EQ(Queue("Real", Picture("real")), 1);
  // A link named 2.entry is not listed as an entry.
  fs::create_symlink(elsewhere.path() / "secret", review() / "2.entry");
  fs::remove(review() / "1");
  // Entry 1's picture is replaced by a link, so approval reports the picture lost and adds no
  // record.
  fs::create_symlink(elsewhere.path() / "secret", review() / "1");
  EXPECT_EQ(QueuedIds(), std::vector<int>{1});
  EXPECT_THAT(Run({"approve", "1"}).err, HasSubstr("review entry 1 has lost its picture"));
  EXPECT_EQ(test::RecordNames(dir()).size(), 3u);

  // A link planted at REVIEW/ itself: refused for writing and reading, left alone at start.
  fs::remove_all(review());
  // REVIEW itself becomes a link to a folder elsewhere. Queueing throws FileError, pending fails,
  // recovery does not throw, and check reports it.
  fs::create_directory_symlink(elsewhere.path(), review());
  EXPECT_THROW(Queue("Away", Picture("away")), FileError);
  ToolRun pending = Run({"pending"});
  EXPECT_EQ(pending.code, 1);
  EXPECT_THAT(pending.err, HasSubstr("REVIEW: Not a directory"));
  EXPECT_NO_THROW(Recover());
  ToolRun check = Run({"check"});
  EXPECT_THAT(check.out, HasSubstr("REVIEW is not a folder of the gallery's own"));
  // The linked folder ends with only its own file and contents.
  EXPECT_EQ(FolderContents(elsewhere.path()),
            (std::vector<std::pair<std::string, std::string>>{{"secret", "not art"}}));
}

TEST_F(ReviewQueueTest, AnEntryWhoseFieldsWouldSplitAGalleryRecordIsNone) {
  ASSERT_EQ(Queue("Fine", Picture("fine")), 1);
  std::string text = ReadAll(review() / "1.entry");
  // The ten characters "Menu: Fine" are replaced by a name holding a quote, comma, quote run; the
  // entry is then not listed and approve cannot find it.
  WriteAll(review() / "1.entry", text.replace(text.find("Menu: Fine"), 10, "Menu: A\",\"b"));
  EXPECT_TRUE(QueuedIds().empty());
  EXPECT_THAT(Run({"approve", "1"}).err, HasSubstr("no review entry 1"));
  EXPECT_EQ(test::RecordNames(dir()).size(), 3u);
}

TEST_F(ReviewQueueTest, AStartClearsWhatAKilledUploadOrRejectLeft) {
  ASSERT_EQ(Queue("Kept", Picture("kept")), 1);
  // A picture with no entry file, two work files and a counter of 3 are what killed uploads leave.
  WriteAll(review() / "2", Picture("upload killed before its entry file"));
  WriteAll(review() / ".work-3", "half a picture");
  WriteAll(review() / ".work-3.entry", "Date: 2026");
  WriteAll(review() / "last", "3\r\n");  // what the killed uploads wrote first
  Recover();
  EXPECT_EQ(QueuedIds(), std::vector<int>{1});
  for (const char* gone : {"2", ".work-3", ".work-3.entry"}) {
    EXPECT_FALSE(fs::exists(review() / gone)) << gone;
  }
  EXPECT_EQ(ReadAll(review() / "1"), Picture("kept"));
  // The counter says 3, so the next id is 4 even though 2 and 3 were cleared.
  EXPECT_EQ(Queue("Next", Picture("next")), 4) << "the counter outlives what was cleared";
}

TEST_F(ReviewQueueTest, AnApprovalCutShortIsUndoneBeforeItsRecordAndFinishedAfter) {
  std::string picture = Picture("Approved");
  ASSERT_EQ(Queue("Approved", picture), 1);
  // Before the record: the copy is deleted, not set aside, and the entry still waits.
  ApproveCutShort(1, false);
  // With no record yet, recovery deletes slot 4's picture and uploader record and moves nothing to
  // UNLISTED; the entry still waits.
  Recover();
  EXPECT_EQ(QueuedIds(), std::vector<int>{1});
  EXPECT_FALSE(fs::exists(dir() / "4"));
  EXPECT_FALSE(fs::exists(dir() / "UPLOADERS" / "4"));
  EXPECT_FALSE(fs::exists(dir() / "UNLISTED"));
  EXPECT_EQ(test::RecordNames(dir()).size(), 3u);
  // After the record: the slot stays and the entry goes.
  ApproveCutShort(1, true);
  // With the record in place, recovery removes the entry and keeps slot 4 with its uploader
  // record.
  Recover();
  EXPECT_TRUE(QueuedIds().empty());
  EXPECT_FALSE(fs::exists(review() / "1"));
  EXPECT_EQ(ReadAll(dir() / "4"), picture);
  EXPECT_TRUE(ReadUploaderRecord(dir(), 4, picture));
}

TEST_F(ReviewQueueTest, APictureThatOnlyNamesAnEntryIsSetAsideNotDeleted) {
  ASSERT_EQ(Queue("Queued", Picture("queued")), 1);
  // A record naming the entry, beside a picture that is not the entry's.
  UploaderRecord record = DescribeUpload(Picture("other"), "Someone", "ZMODEM", kUploadTime);
  record.reviewId = "1";
  {
    GalleryLock lock(dir(), GalleryLock::kExclusive);
    WriteUploaderRecord(dir(), 4, record, lock);
  }
  WriteAll(dir() / "4", Picture("other"));
  Recover();
  // Recovery moves such a picture to UNLISTED instead of deleting it, and entry 1 still waits.
  EXPECT_EQ(ReadAll(dir() / "UNLISTED" / "4"), Picture("other"));
  EXPECT_EQ(QueuedIds(), std::vector<int>{1});
}

TEST_F(ReviewQueueTest, CheckReportsTheLeftoversAndRepairFixesThem) {
  ASSERT_EQ(Queue("Copied", Picture("copied")), 1);
  ApproveCutShort(1, false);
  WriteAll(review() / "5", "stray");
  // A work file whose name holds an escape; check prints the name with U+2190 in the escape's
  // place.
  WriteAll(review() / ".work-\x1b[2J", "planted");
  ToolRun check = Run({"check"});
  EXPECT_THAT(check.out, HasSubstr("problem: REVIEW/.work-\u2190[2J is a work file"));
  // Check alone exits 1 when it finds problems.
  EXPECT_EQ(check.code, 1);
  EXPECT_THAT(check.out, HasSubstr("problem: picture 4 is the copy of review entry 1"));
  EXPECT_THAT(check.out, HasSubstr("problem: REVIEW/5 is a picture without its entry file"));
  // A copy of a waiting entry is reported as a copy, not as a picture without a record.
  EXPECT_THAT(check.out, ::testing::Not(HasSubstr("picture 4 has no record")));

  // With --repair the exit code is 0. The copied slot, the stray picture and the work file are
  // removed, and entry 1 still waits.
  ToolRun repair = Run({"check", "--repair"});
  EXPECT_EQ(repair.code, 0) << repair.out;
  EXPECT_THAT(repair.out, HasSubstr("deleted picture 4; review entry 1 still waits"));
  EXPECT_FALSE(fs::exists(dir() / "4"));
  EXPECT_FALSE(fs::exists(review() / "5"));
  EXPECT_FALSE(fs::exists(review() / ".work-\x1b[2J"));
  EXPECT_EQ(QueuedIds(), std::vector<int>{1});
}

}  // namespace
}  // namespace mm

namespace mm {
namespace {

TEST_F(ReviewQueueTest, ABackupTakesTheWaitingUploadsAndTheLastIdGiven) {
  Queue("Waits", Picture("waiting art"));
  // The second upload is rejected before the backup, so only the first should be in it.
  Queue("Goes", Picture("rejected art"));
  ASSERT_EQ(Run({"reject", "2"}).code, 0);
  test::TempDir target;
  ToolRun run = Run({"backup", (target.path() / "copy").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // The backup's REVIEW matches the live folder file for file, so the rejected entry is in
  // neither.
  EXPECT_EQ(FolderContents(target.path() / "copy" / "REVIEW"), FolderContents(review()));
  EXPECT_EQ(ReadAll(target.path() / "copy" / "REVIEW" / "1"), Picture("waiting art"));
}

}  // namespace
}  // namespace mm
