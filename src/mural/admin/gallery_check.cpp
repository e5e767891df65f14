#include "mural/admin/gallery_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/slot_removal.h"
#include "mural/admin/sysop_text.h"
#include "mural/gallery.h"
#include "mural/unlisted_pictures.h"
#include "platform/system/text_file.h"
#include "platform/transfer/transfer_directory.h"

namespace mm {
namespace {


// A picture's file name: a slot number as the door writes it, without leading zeros.
int SlotOfName(const std::string& name) {
  if (name.empty() || name.size() > 4 || name[0] == '0') return 0;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return std::stoi(name);
}

class Checker {
 public:
  Checker(const std::filesystem::path& dir, bool repair) : dir_(dir), repair_(repair) {}

  void Problem(const std::string& text) { report_.problems.push_back(text); }
  // A fault with a sure fix: fixed when repairing, else reported.
  template <typename Fix>
  void Fixable(const std::string& text, Fix fix) {
    if (!repair_) {
      report_.problems.push_back(text);
      return;
    }
    fix();
    report_.repaired.push_back(text);
  }

  void Journal(const GalleryLock& held) {
    if (auto misfit = JournalMisfit(dir_)) {
      Fixable("mural.jnl does not fit the gallery (" + *misfit + ") and is never replayed: " +
                  SysopText(JournalText(dir_, kGalleryJournalName)),
              [&] { SetAsideJournal(dir_, *misfit); });
    } else if (JournalPending(dir_)) {
      Fixable("a removal or vote reset was cut short (mural.jnl)",
              [&] { FinishJournalledChange(dir_, held); });
    }
    if (::access(GalleryPath(dir_, kSetAsideJournalName).c_str(), F_OK) == 0) {
      Problem(std::string(kSetAsideJournalName) +
              " holds a change that did not fit the gallery and was never replayed: " +
              SysopText(JournalText(dir_, kSetAsideJournalName)) +
              "; put right what it names by hand, then delete it");
    }
  }

  void GalleryFile() {
    auto gallery = GalleryPath(dir_, kGalleryFileName);
    auto backup = GalleryPath(dir_, kGalleryBackupName);
    bool hasGallery = ::access(gallery.c_str(), F_OK) == 0;
    bool hasBackup = ::access(backup.c_str(), F_OK) == 0;
    if (!hasGallery && hasBackup) {
      Fixable("mural.dat is missing and Muralbak.dat holds the gallery", [&] {
        std::rename(backup.c_str(), gallery.c_str());
      });
    } else if (hasBackup) {
      Fixable("Muralbak.dat is left over from an interrupted vote",
              [&] { ::unlink(backup.c_str()); });
    }
    auto lines = SplitDosText(ReadIfPresent(gallery, kLocLoadGallery));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find_first_not_of(' ') == std::string::npos) continue;
      if (!IsOneRecord(lines[i])) {
        Problem("mural.dat line " + std::to_string(i + 1) + " is not one record: " +
                SysopText(lines[i]));
      }
    }
  }

  void Slots() {
    auto records = ReadAllRecords(dir_);
    recordCount_ = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
      int slot = static_cast<int>(i) + 1;
      std::string label = "slot " + std::to_string(slot) + " (" + SysopText(records[i].name) + ")";
      if (slot > kGallerySlots) Problem(label + " is past the 80 slots the door shows");
      if (!PictureExists(dir_, slot)) Problem(label + " has no picture file");
    }
  }

  void FolderEntries(const GalleryLock& held) {
    std::error_code ec;
    bool journal = ::access(GalleryPath(dir_, kGalleryJournalName).c_str(), F_OK) == 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
      std::string name = entry.path().filename().string();
      int slot = SlotOfName(name);
      if (slot > 0 && static_cast<std::size_t>(slot) > recordCount_ && slot <= kGallerySlots) {
        // A door's start sets it aside too.
        Fixable("picture " + name + " has no record",
                [&] { SetPictureAside(dir_, slot, held); });
      } else if (slot > 0 && static_cast<std::size_t>(slot) > recordCount_) {
        Problem("picture " + name + " has no record");
      } else if (slot > 0 && !PictureExists(dir_, slot)) {
        Problem("picture " + name + " is not a regular file");
      } else if (std::find(std::begin(kChangeWorkFiles), std::end(kChangeWorkFiles), name) !=
                     std::end(kChangeWorkFiles) ||
                 name.starts_with(std::string(kVotersFileName) + ".tmp")) {
        if (!journal) {
          Fixable(name + " is a work file left by an interrupted change",
                  [&] { ::unlink(entry.path().c_str()); });
        }
      } else if (name.starts_with(kRemovalMovePrefix) && !journal) {
        Problem(name + " is a picture left by an interrupted removal");
      }
    }
    for (const auto& stale : StaleUploadDirectories(dir_, repair_)) {
      std::string text = "private upload folder " + stale.filename().string() + " is left over";
      (repair_ ? report_.repaired : report_.problems).push_back(text);
    }
  }

  CheckReport Take() { return std::move(report_); }

 private:
  static bool IsOneRecord(const std::string& line) {
    std::size_t first = line.find_first_not_of(' ');
    return line[first] == '"' && ParseItems(line).size() == 3 &&
           std::count(line.begin(), line.end(), '"') == 6;
  }

  std::filesystem::path dir_;
  bool repair_;
  std::size_t recordCount_ = 0;
  CheckReport report_;
};

}  // namespace

CheckReport CheckGallery(const std::filesystem::path& dir, bool repair, const GalleryLock& held) {
  Checker checker(dir, repair);
  checker.Journal(held);
  checker.GalleryFile();
  checker.Slots();
  checker.FolderEntries(held);
  return checker.Take();
}

}  // namespace mm
