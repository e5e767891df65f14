// The review queue killed with SIGKILL at every file-system step: muralmaker-gallery's
// "approve", and a reviewed upload through the real door. After each kill the next door or
// tool to start must find the entry either still waiting whole or on the wall whole, with
// nothing lost, doubled, or set aside as unlisted art.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "mural/gallery_items.h"
#include "mural/review_queue.h"
#include "reliability/gallery_checks.h"
#include "reliability/scripted_caller.h"
#include "support/build_paths.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

namespace fs = std::filesystem;

// BuildGallery makes this many records, so an approved entry lands in slot 4.
constexpr int kSeedRecords = 3;
// Passed through as the queued entry's password field.
constexpr const char* kHashed = "$y$j9T$salt$HashOfTheCallersPassword";

// MURAL_KILL_ARMED names a file and MURAL_KILL_AT_STEP a step number. The child is expected to
// exit with 128 + SIGKILL.
std::map<std::string, std::string> KilledAtStep(int step, const fs::path& armed) {
  return {{"LD_PRELOAD", (fs::path(test::BinaryDir()) / "libmm_kill_at_step.so").string()},
          {"MURAL_KILL_ARMED", armed.string()},
          {"MURAL_KILL_AT_STEP", std::to_string(step)},
          // A sanitized program would refuse a library loaded before its runtime.
          {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
}

std::string Picture(const std::string& what) { return "\x1b[2J\x1b[1;35m" + what + "\r\n"; }

// Nothing numbered past the records, nothing set aside, no work file in the queue.
void ExpectNoLeftovers(const fs::path& dir) {
  // Any slot file above the record count, up to 80, is an orphan. symlink_status also catches a
  // dangling link.
  std::size_t records = test::RecordNames(dir).size();
  for (std::size_t slot = records + 1; slot <= 80; ++slot) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / std::to_string(slot))))
        << "picture " << slot << " without a record";
  }
  EXPECT_FALSE(fs::exists(dir / "UNLISTED")) << "a copy was kept as unlisted art";
  EXPECT_TRUE(test::LeftoversIn(dir).empty());
  if (!fs::exists(dir / "REVIEW")) return;
  for (const auto& entry : fs::directory_iterator(dir / "REVIEW")) {
    std::string name = entry.path().filename().string();
    // REVIEW may hold only "last", ".entry" files and files whose name plus ".entry" exists.
    // Anything else is work a killed step left behind.
    EXPECT_TRUE(name == "last" || name.ends_with(".entry") ||
                fs::exists(dir / "REVIEW" / (name + ".entry")))
        << "REVIEW/" << name << " is left over";
  }
}

// Entry `id` waits whole (its picture is the one its entry names) and no slot took it; or
// slot kSeedRecords+1 holds it whole and it waits no more. True for the second.
bool ExpectWaitingOrOnTheWall(const fs::path& dir, int id, const std::string& picture,
                              const std::string& menuName) {
  // The record count decides the case. Three records means not approved, so the entry and its
  // picture must be intact; any other count is checked as approved.
  auto records = ParseGalleryRecords(test::ReadGalleryFile(dir));
  auto queued = ReadReviewEntry(dir, id);
  if (records.size() == kSeedRecords) {
    EXPECT_TRUE(queued) << "the entry is lost";
    if (queued) {
      EXPECT_EQ(test::ReadAll(ReviewPicturePath(dir, id)), picture);
      EXPECT_EQ(queued->upload.picture, PictureFingerprint(picture));
    }
    return false;
  }
  EXPECT_EQ(records.size(), kSeedRecords + 1u);
  EXPECT_FALSE(queued) << "approved and still waiting";
  EXPECT_FALSE(fs::exists(ReviewPicturePath(dir, id)));
  // Returns before the checks on records.back(), which only describe the approved record when
  // there are exactly four.
  if (records.size() != kSeedRecords + 1u) return true;
  EXPECT_EQ(records.back().name, menuName);
  EXPECT_EQ(records.back().votes, "0");
  int slot = kSeedRecords + 1;
  EXPECT_EQ(test::ReadAll(dir / std::to_string(slot)), picture);
  // The uploader record must tie slot 4 back to review id 1 and its caller.
  auto uploader = ReadUploaderRecord(dir, slot, picture);
  EXPECT_TRUE(uploader && uploader->reviewId == std::to_string(id) &&
              uploader->uploader == "Grace Hopper");
  return true;
}

TEST(ReviewKillTest, AnApprovalKilledAtEveryStepIsWholeOrNotBegun) {
  test::TempDir gallery, work;
  auto armed = work.path() / "armed";
  // The armed file stays for the whole test, so steps count from the tool's start.
  std::ofstream(armed) << "";
  std::string picture = Picture("Awaiting approval");
  int steps = 0, approved = 0, waiting = 0;
  // Each round kills at one more step, until a step past the last lets approve exit 0. If approve
  // exits normally at step 13, it has 12 steps.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    // Each round starts from the same state: seed gallery, empty queue, no uploader records, no
    // slot 4.
    fs::remove_all(gallery.path() / "REVIEW");
    fs::remove_all(gallery.path() / "UPLOADERS");
    fs::remove(gallery.path() / std::to_string(kSeedRecords + 1));
    test::BuildGallery(gallery.path(), {"", kSeedRecords, {}});
    {
      GalleryLock lock(gallery.path(), GalleryLock::kExclusive);
      ReviewEntry entry{0, "Approved Art", kHashed,
                        DescribeUpload(picture, "Grace Hopper", "ZMODEM",
                                       ClockReading{2026, 12, 11, 21, 5, 9})};
      // The queue was removed just above, so the entry gets id 1.
      ASSERT_EQ(QueueForReview(gallery.path(), picture, entry, lock), 1);
    }
    auto options = test::GalleryToolOptions(gallery.path(), {"approve", "1"});
    options.env = KilledAtStep(step, armed);
    test::DoorProcess tool(options);
    tool.HangUp();
    int code = tool.WaitExit();
    if (code == 0) {
      EXPECT_EQ(tool.Output(), "review entry 1 approved as slot 4\n");
      steps = step - 1;
      break;
    }
    // Any exit other than success or 128 + 9 stops the test with the tool's stderr.
    ASSERT_EQ(code, 128 + SIGKILL) << tool.StderrText();

    // The next start clears what the kill left: a door on odd steps, the tool on even ones.
    if (step % 2 == 1) {
      test::ScriptedCaller caller(gallery.path(), work.path() / std::to_string(step), "Sysop");
      ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
      caller.door().Send("Q");
      EXPECT_EQ(caller.door().WaitExit(), 0);
    } else {
      ASSERT_EQ(test::RunGalleryTool(gallery.path(), {"pending"}).code, 0);
    }
    (ExpectWaitingOrOnTheWall(gallery.path(), 1, picture, "Approved Art") ? approved : waiting)++;
    ExpectNoLeftovers(gallery.path());
    test::ToolResult check = test::RunGalleryTool(gallery.path(), {"check"});
    EXPECT_EQ(check.out, "the gallery is valid\n");
    // HasFatalFailure catches an ASSERT failed in this round, and step > 200 bounds the loop if
    // approve never completes.
    if (HasFatalFailure() || step > 200) FAIL() << "the approval never completed";
  }
  // Both outcomes must occur: early kills leave the entry waiting, later ones put it on the wall.
  EXPECT_GT(approved, 0);
  EXPECT_GT(waiting, 0);
  std::printf("[ figures ] approve killed at each of its %d file-system steps: %d left the "
              "entry waiting, %d left it on the wall; never both, never neither\n",
              steps, waiting, approved);
}

TEST(ReviewKillTest, AReviewedUploadKilledAtEveryStepWaitsWholeOrNotAtAll) {
  test::TempDir gallery, work;
  test::BuildGallery(gallery.path(), {"", kSeedRecords, {}});
  std::string before = test::ReadGalleryFile(gallery.path());
  int steps = 0, queued = 0;
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    // Each round gets its own armed file, upload name and picture, so leftovers from earlier
    // rounds cannot pass for this one.
    auto armed = work.path() / ("armed" + std::to_string(step));
    std::string uploadName = "S" + std::to_string(step);
    auto source = work.path() / uploadName;
    std::string picture = Picture("Upload " + std::to_string(step));
    std::ofstream(source, std::ios::binary) << picture;
    auto env = KilledAtStep(step, armed);
    // Expected to send the upload to the review queue: mural.dat must stay unchanged and at most
    // one entry waits.
    env["MURAL_REVIEW"] = "1";
    {
      test::ScriptedCaller caller(gallery.path(), work.path() / ("node" + std::to_string(step)),
                                  "Grace Hopper", env);
      ASSERT_TRUE(caller.ReachMenu()) << caller.door().Output();
      // Checked after this door's start, which clears what the previous round's kill left.
      ExpectNoLeftovers(gallery.path());
      ASSERT_TRUE(caller.StartUpload(uploadName));
      ASSERT_TRUE(caller.SendPicture(source));
      ASSERT_TRUE(caller.Step("Continue", "\r") && caller.Step("Continue", "\r") &&
                  caller.Step("Is this screen OK", "Y\r") &&
                  caller.Step("Name you want", "Step " + std::to_string(step) + "\r"));
      // Armed just before the password, so the kill steps count only what the door does after the
      // last key.
      std::ofstream(armed) << "";
      ASSERT_TRUE(caller.Step("Enter a Password", "pw\r"));
      // If the door reaches "waits for the sysop", the step number was past the upload's last
      // step; otherwise it was killed.
      bool finished = caller.door().Expect("waits for the sysop");
      fs::remove(armed);
      if (finished) {
        caller.door().Send("\r");
        EXPECT_TRUE(caller.Step("Your Choice? ", "Q"));
      }
      EXPECT_EQ(caller.door().WaitExit(), finished ? 0 : 128 + SIGKILL);
      if (finished) {
        steps = step - 1;
        break;
      }
    }
    // The next door's start clears what the kill left.
    test::ScriptedCaller next(gallery.path(), work.path() / ("next" + std::to_string(step)),
                              "Sysop");
    ASSERT_TRUE(next.ReachMenu()) << next.door().Output();
    next.door().Send("Q");
    EXPECT_EQ(next.door().WaitExit(), 0);
    // A queued upload must never change mural.dat, killed or not.
    EXPECT_EQ(test::ReadGalleryFile(gallery.path()), before) << "a queued upload took a slot";
    ExpectNoLeftovers(gallery.path());
    auto waiting = ReadReviewQueue(gallery.path());
    EXPECT_LE(waiting.size(), 1u);
    if (waiting.size() == 1) {
      ++queued;
      EXPECT_EQ(test::ReadAll(ReviewPicturePath(gallery.path(), waiting[0].id)), picture);
      EXPECT_EQ(waiting[0].upload.picture, PictureFingerprint(picture));
      EXPECT_EQ(waiting[0].menuName, "Step " + std::to_string(step));
    }
    // Clearing the queue keeps each round to its own entry, which is why at most one can be
    // waiting.
    fs::remove_all(gallery.path() / "REVIEW");
    if (HasFatalFailure() || step > 200) FAIL() << "the upload never completed";
  }
  std::printf("[ figures ] a reviewed upload killed at each of its %d file-system steps after "
              "the password: %d left it waiting whole, the rest left nothing\n",
              steps, queued);
}

}  // namespace
}  // namespace mm
