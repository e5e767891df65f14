/*
 * Checks a gallery folder in a fixed order and collects what it finds into a CheckReport: either
 * problems, each with a fix the sysop must make, or, when repairing, repairs already done.
 * CheckGallery drives one Checker through the journal, the gallery file and its backup, each
 * record's picture, the review queue's leftovers, and last every entry of the folder. The order
 * matters because later steps read what earlier ones stored. Slots stores the record count that
 * ReviewQueue and FolderEntries compare slot numbers against. ReviewQueue stores the slots of
 * approval copies so that FolderEntries skips those entries. The caller's lock is passed on to
 * each helper that repairs.
 */
#include "mural/admin/gallery_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/slot_removal.h"
#include "mural/admin/sysop_text.h"
#include "mural/gallery.h"
#include "mural/review_queue.h"
#include "mural/unlisted_pictures.h"
#include "platform/system/file_error.h"
#include "platform/system/text_file.h"
#include "platform/transfer/transfer_directory.h"

namespace mm {
namespace {

// The location code passed to ThrowFileError by every repair step here whose rename or unlink
// fails.
constexpr int16_t kLocCheckRepair = kLocEnsureGallery + 6;

// A picture's file name: a slot number as the door writes it, without leading zeros.
int SlotOfName(const std::string& name) {
  // Examples: "7" gives 7 and "80" gives 80, while "", "07", "12345" or "7a" give 0. No slot is 0,
  // so 0 means the name is no picture's. At most four digits also keeps std::stoi far inside int
  // range.
  if (name.empty() || name.size() > 4 || name[0] == '0') return 0;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return std::stoi(name);
}

// The fix told for every sure fault found without --repair, including stale upload folders.
constexpr std::string_view kRepairHint = "muralmaker-gallery check --repair does it";

// What finishing a journalled change does, told before it is done.
std::string JournalWork(const JournalEntry& entry) {
  if (entry.operation == "reset") return "set every vote count to 0 and emptied the voters list";
  std::string done = "finished removing slot " + std::to_string(entry.slot);
  // A slot equal to the count was the last record, so nothing moves: slot 5 of 5 gives only
  // "finished removing slot 5".
  if (entry.slot >= entry.count) return done;
  // Exactly one later picture moves: slot 4 of 5 gives "... and moved picture 5 down to 4".
  if (entry.slot + 1 == entry.count) {
    return done + " and moved picture " + std::to_string(entry.count) + " down to " +
           std::to_string(entry.slot);
  }
  // Several move: slot 2 of 5 gives "... and moved pictures 3 to 5 down one".
  return done + " and moved pictures " + std::to_string(entry.slot + 1) + " to " +
         std::to_string(entry.count) + " down one";
}

class Checker {
 public:
  Checker(const std::filesystem::path& dir, bool repair) : dir_(dir), repair_(repair) {}

  // A finding that stays as it is, recorded the same way whether or not the check repairs.
  void Problem(const std::string& text, const std::string& fix) {
    report_.problems.push_back({text, fix});
  }
  // A fault with a sure fix: fixed when repairing (`fix` returns what it did), else reported.
  template <typename Fix>
  void Fixable(const std::string& text, Fix fix) {
    // Without repair the fix lambda never runs, so nothing on disk changes. If the lambda throws,
    // nothing is added to repaired and the whole check stops.
    if (!repair_) {
      report_.problems.push_back({text, std::string(kRepairHint)});
      return;
    }
    report_.repaired.push_back(text + ": " + fix());
  }

  void Journal(const GalleryLock& held) {
    // Tested before JournalPending, which is also true for a misfit, so that a misfit is reported
    // with its own text instead of as a change cut short.
    if (auto misfit = JournalMisfit(dir_)) {
      Fixable("mural.jnl does not fit the gallery (" + *misfit + ") and is never replayed: " +
                  SysopText(JournalText(dir_, kGalleryJournalName)),
              [&] {
                SetAsideJournal(dir_, *misfit);
                return std::string("set it aside as ") + std::string(kSetAsideJournalName);
              });
    } else if (JournalPending(dir_)) {
      // Read before the fix runs and captured by reference. When no entry can be read, the repair
      // says only that the journal was cleared.
      auto entry = ReadJournal(dir_);
      Fixable("a removal or vote reset was cut short (mural.jnl)", [&] {
        std::string work = entry ? JournalWork(*entry) : "cleared the journal";
        FinishJournalledChange(dir_, held);
        return work;
      });
    }
    // Tested after any repair above, so a journal just set aside is reported here as well, since
    // only the sysop can put right what it names.
    if (::access(GalleryPath(dir_, kSetAsideJournalName).c_str(), F_OK) == 0) {
      Problem(std::string(kSetAsideJournalName) +
                  " holds a change that did not fit the gallery and was never replayed: " +
                  SysopText(JournalText(dir_, kSetAsideJournalName)),
              "put right what it names by hand, then delete it");
    }
  }

  void GalleryFile() {
    auto gallery = GalleryPath(dir_, kGalleryFileName);
    auto backup = GalleryPath(dir_, kGalleryBackupName);
    bool hasGallery = ::access(gallery.c_str(), F_OK) == 0;
    bool hasBackup = ::access(backup.c_str(), F_OK) == 0;
    // Gallery gone but backup present: the header calls this a gallery file lost between a vote's
    // write and rename, and renaming the backup back puts it in place.
    if (!hasGallery && hasBackup) {
      Fixable("mural.dat is missing and Muralbak.dat holds the gallery", [&] {
        if (std::rename(backup.c_str(), gallery.c_str()) != 0) {
          ThrowFileError(errno, kLocCheckRepair, gallery);
        }
        return std::string("renamed Muralbak.dat to mural.dat");
      });
    } else if (hasBackup) {
      Fixable("Muralbak.dat is left over from an interrupted vote", [&] {
        Remove(backup);
        return std::string("removed Muralbak.dat");
      });
    }
    // Read after any rename above, so a gallery file that was just put back is the one checked.
    auto lines = SplitDosText(ReadIfPresent(gallery, kLocLoadGallery));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // All-space lines are skipped, but they still count in the line numbers, so the number
      // reported is the slot number the fix text speaks of.
      if (lines[i].find_first_not_of(' ') == std::string::npos) continue;
      if (!IsOneRecord(lines[i])) {
        Problem("mural.dat line " + std::to_string(i + 1) +
                    " is not one record: " + SysopText(lines[i]),
                "while no call is on, edit that line into \"NAME\",\"PASSWORD\",\"VOTES\" "
                "(or put back mural.dat from a backup); line n is slot n, so do not delete it");
      }
    }
  }

  void Slots() {
    // Kept in recordCount_ for ReviewQueue and FolderEntries; it stays 0 until this step has run.
    auto records = ReadAllRecords(dir_);
    recordCount_ = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
      int slot = static_cast<int>(i) + 1;
      std::string label = "slot " + std::to_string(slot) + " (" + SysopText(records[i].name) + ")";
      // Records past kGallerySlots are only reported: no sure fix exists, because moving them down
      // means removing other slots.
      if (slot > kGallerySlots) {
        Problem(label + " is past the 80 slots the door shows",
                "each muralmaker-gallery remove N of a slot you can spare moves it down one");
      }
      // Checked for every record, so one slot can get both this problem and the one above.
      if (!PictureExists(dir_, slot)) {
        Problem(label + " has no picture file",
                "put the picture back as file " + std::to_string(slot) +
                    " (from a backup), or muralmaker-gallery remove " + std::to_string(slot));
      }
    }
  }

  // What a kill left in the review queue, as a door's start clears it.
  void ReviewQueue(const GalleryLock& held) {
    // lstat does not follow a link, so a symlink with the review folder's name is caught here
    // instead of being walked. When lstat fails, the scan below still runs.
    auto folder = GalleryPath(dir_, kReviewFolderName);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      Problem(folder.filename().string() + " is not a folder of the gallery's own (a link or a file)",
              "move it out of the gallery folder; uploads waiting for review go in a folder "
              "of that name the door makes");
      return;
    }
    // Each leftover is a sure fix, cleared by ClearReviewLeftover, which returns what it did. The
    // slots of approval copies are remembered so that FolderEntries skips their entries in the
    // gallery folder.
    for (const auto& leftover : FindReviewLeftovers(dir_, recordCount_)) {
      if (leftover.kind == ReviewLeftover::kApprovalCopy) approvalCopies_.push_back(leftover.slot);
      // A work file's name is whatever was planted there.
      Fixable(SysopText(leftover.what),
              [&] { return ClearReviewLeftover(dir_, leftover, held); });
    }
  }

  void FolderEntries(const GalleryLock& held) {
    // With the error_code form, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    // Tested once, before the loop. While a journal exists, work files and removal-move pictures
    // may belong to the change it names, so they are neither removed nor reported.
    bool journal = ::access(GalleryPath(dir_, kGalleryJournalName).c_str(), F_OK) == 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
      std::string name = entry.path().filename().string();
      int slot = SlotOfName(name);
      if (std::find(approvalCopies_.begin(), approvalCopies_.end(), slot) !=
          approvalCopies_.end()) {
        continue;  // told, and cleared when repairing, with the review queue
      }
      // Slot names are taken in this order. With 10 records, file "12" is set aside as a sure fix,
      // file "95" is only reported (past the 80 slots), and file "7" is reported only when
      // PictureExists says no for slot 7.
      if (slot > 0 && static_cast<std::size_t>(slot) > recordCount_ && slot <= kGallerySlots) {
        // A door's start sets it aside too.
        Fixable("picture " + name + " has no record", [&] {
          SetPictureAside(dir_, slot, held);
          return "moved picture " + name + " to UNLISTED/";
        });
      } else if (slot > 0 && static_cast<std::size_t>(slot) > recordCount_) {
        Problem("picture " + name + " has no record",
                "move the file " + name +
                    " out of the folder; muralmaker-gallery add FILE NAME "
                    "puts it back as the next slot");
      } else if (slot > 0 && !PictureExists(dir_, slot)) {
        Problem("picture " + name + " is not a regular file",
                "replace " + name + " by the picture file, or muralmaker-gallery remove " + name);
      } else if (std::find(std::begin(kChangeWorkFiles), std::end(kChangeWorkFiles), name) !=
                     std::end(kChangeWorkFiles) ||
                 name.starts_with(std::string(kVotersFileName) + ".tmp")) {
        if (!journal) {
          Fixable(name + " is a work file left by an interrupted change", [&] {
            Remove(entry.path());
            return "removed " + name;
          });
        }
      } else if (name.starts_with(kRemovalMovePrefix) && !journal) {
        Problem(name + " is a picture left by an interrupted removal",
                "look at it: rename it to the number of the slot it belongs to, or delete it");
      }
    }
    // Fixable is not used here: the call itself is passed repair_, and this loop only words each
    // folder it returns.
    for (const auto& stale : StaleUploadDirectories(dir_, repair_)) {
      std::string text = "private upload folder " + stale.filename().string() + " is left over";
      if (repair_) {
        report_.repaired.push_back(text + ": removed it and the upload in it");
      } else {
        Problem(text, std::string(kRepairHint));
      }
    }
  }

  // Moves the report out, so it is called once, after every step.
  CheckReport Take() { return std::move(report_); }

 private:
  // A file already gone (ENOENT) counts as removed; any other failure throws and ends the check.
  static void Remove(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      ThrowFileError(errno, kLocCheckRepair, path);
  }

  // Only called for lines holding a non-space character, so `first` is never npos. "A","B","3"
  // passes, but "A","B",3 has only four quotes and fails.
  static bool IsOneRecord(const std::string& line) {
    std::size_t first = line.find_first_not_of(' ');
    return line[first] == '"' && ParseItems(line).size() == 3 &&
           std::count(line.begin(), line.end(), '"') == 6;
  }

  std::filesystem::path dir_;
  bool repair_;
  // Records in the gallery file as Slots read them; slot numbers above it have no record.
  std::size_t recordCount_ = 0;
  // Slots whose gallery-folder entry is an approval copy already reported with the review queue.
  std::vector<int> approvalCopies_;
  CheckReport report_;
};

}  // namespace

CheckReport CheckGallery(const std::filesystem::path& dir, bool repair, const GalleryLock& held) {
  Checker checker(dir, repair);
  // First, so that an interrupted removal is finished before records and pictures are compared;
  // half-moved pictures would otherwise show up as missing or without a record.
  checker.Journal(held);
  checker.GalleryFile();
  checker.Slots();
  checker.ReviewQueue(held);
  checker.FolderEntries(held);
  return checker.Take();
}

}  // namespace mm
