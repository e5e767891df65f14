/*
 * Keeps uploads waiting for approval in a REVIEW folder under the gallery. Each entry is a picture
 * file named by its ID plus an "<id>.entry" text holding the uploader record, menu name and
 * password, and a counter file remembers the last ID handed out. QueueForReview writes the
 * counter, the picture and the entry in that order, each through a work file, so an entry exists
 * only once its entry file does; DropReviewEntry removes the entry file first. ReadReviewQueue
 * lists only entries that parse, sorted by ID. FindReviewLeftovers finds what interrupted uploads
 * and approvals leave behind, and ClearReviewLeftover removes each kind.
 */
#include "mural/review_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/picture_file.h"
#include "mural/gallery.h"
#include "platform/system/file_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr int16_t kLocReview = kLocPicture + 6;
constexpr std::string_view kEntrySuffix = ".entry";
// Prefix of the files ReplaceFileVia writes through. Any name in the folder that starts with it is
// reported by FindReviewLeftovers as a work file.
constexpr std::string_view kWorkPrefix = ".work-";
constexpr std::string_view kMenuKey = "Menu: ", kPasswordKey = "Password: ";
// An entry file is a dozen short lines; anything bigger is not one.
constexpr std::size_t kEntryReadCap = 4096;
// The largest nine-digit ID, matching ReviewIdFromText's nine-digit limit. Once it is reached
// NextId returns 0, and nothing more can be queued.
constexpr int kHighestId = 999'999'999;

// REVIEW/ when it is there as a folder of its own; nullopt when it is absent. A link or a
// file at its name is refused: what it leads to is not the gallery's.
std::optional<std::filesystem::path> ExistingFolder(const std::filesystem::path& dir) {
  // lstat, not stat, so a link at the folder's name is seen as a link. Any lstat error other than
  // ENOENT is thrown.
  auto folder = GalleryPath(dir, kReviewFolderName);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::nullopt;
    ThrowFileError(errno, kLocReview, folder);
  }
  if (!S_ISDIR(info.st_mode)) ThrowFileError(ENOTDIR, kLocReview, folder);
  return folder;
}

// The same lstat test, but it answers false on any error instead of throwing, so the leftover scan
// never fails on a missing folder.
bool IsFolderOfItsOwn(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error opening the folder sets ec and yields an empty loop; it is thrown after the loop, so
  // an unreadable folder is never mistaken for an empty one.
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    names.push_back(item.path().filename().string());
  }
  if (ec) ThrowFileError(ec.value(), kLocReview, folder);
  return names;
}

std::optional<int> EntryIdOfName(std::string_view name) {
  // "12.entry" gives 12; "012.entry", ".entry" and "12.txt" give nullopt.
  if (!name.ends_with(kEntrySuffix)) return std::nullopt;
  return ReviewIdFromText(name.substr(0, name.size() - kEntrySuffix.size()));
}

// The uploader record's own lines come first, then the Menu and Password lines ending in CR LF.
// This is the layout ParseEntry reads back.
std::string EntryText(const ReviewEntry& entry) {
  return FormatUploaderRecord(entry.upload) + std::string(kMenuKey) +
         OneLineValue(entry.menuName) + "\r\n" + std::string(kPasswordKey) +
         OneLineValue(entry.password) + "\r\n";
}

// When a key appears more than once, the last line with it wins. A missing or empty menu name or
// password rejects the whole entry.
std::optional<ReviewEntry> ParseEntry(int id, std::string_view text) {
  auto upload = ParseUploaderRecord(text);
  if (!upload) return std::nullopt;
  ReviewEntry entry{id, "", "", *upload};
  for (const auto& line : SplitDosText(text)) {
    if (line.starts_with(kMenuKey)) entry.menuName = line.substr(kMenuKey.size());
    if (line.starts_with(kPasswordKey)) entry.password = line.substr(kPasswordKey.size());
  }
  // A quote would split the gallery record it becomes.
  auto fits = [](const std::string& field) {
    return !field.empty() && field.find('"') == std::string::npos;
  };
  if (!fits(entry.menuName) || !fits(entry.password)) return std::nullopt;
  return entry;
}

// One more than any ID an entry, a picture or the counter ever had; 0 when none is left.
int NextId(const std::filesystem::path& folder) {
  int highest = 0;
  for (const auto& name : Names(folder)) {
    auto id = ReviewIdFromText(name);
    if (!id) id = EntryIdOfName(name);
    if (id) highest = std::max(highest, *id);
  }
  if (auto last = ReadPictureBytes(folder / kReviewLastIdName, 16)) {
    auto lines = SplitDosText(*last);
    if (!lines.empty()) {
      if (auto id = ReviewIdFromText(lines[0])) highest = std::max(highest, *id);
    }
  }
  return highest < kHighestId ? highest + 1 : 0;
}

// A file that is already gone counts as removed; any other unlink error is thrown.
void Unlink(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno, kLocReview, path);
}

std::string IdText(int id) { return std::to_string(id); }

}  // namespace

// At most nine digits keeps id * 10 inside int, and rejecting a leading zero gives each ID exactly
// one spelling: "42" gives 42, while "042" and "1000000000" give nullopt.
std::optional<int> ReviewIdFromText(std::string_view text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return std::nullopt;
  int id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

std::filesystem::path ReviewPicturePath(const std::filesystem::path& dir, int id) {
  return GalleryPath(dir, kReviewFolderName) / IdText(id);
}

std::filesystem::path ReviewEntryPath(const std::filesystem::path& dir, int id) {
  return GalleryPath(dir, kReviewFolderName) / (IdText(id) + std::string(kEntrySuffix));
}

// A missing folder gives nullopt, but a link or a file at the folder's name throws through
// ExistingFolder.
std::optional<ReviewEntry> ReadReviewEntry(const std::filesystem::path& dir, int id) {
  if (!ExistingFolder(dir)) return std::nullopt;
  auto text = ReadPictureBytes(ReviewEntryPath(dir, id), kEntryReadCap);
  if (!text) return std::nullopt;
  return ParseEntry(id, *text);
}

std::vector<ReviewEntry> ReadReviewQueue(const std::filesystem::path& dir) {
  std::vector<ReviewEntry> entries;
  auto folder = ExistingFolder(dir);
  if (!folder) return entries;
  for (const auto& name : Names(*folder)) {
    // Files without the entry suffix are ignored. An entry that cannot be read or does not parse
    // is skipped, not reported.
    if (auto id = EntryIdOfName(name)) {
      if (auto entry = ReadReviewEntry(dir, *id)) entries.push_back(std::move(*entry));
    }
  }
  std::sort(entries.begin(), entries.end(),
            [](const ReviewEntry& a, const ReviewEntry& b) { return a.id < b.id; });
  return entries;
}

bool ReviewQueueHasRoom(const std::filesystem::path& dir) {
  // Counts only entries that parse, so stray pictures and broken entry files take no room in the
  // queue.
  return ReadReviewQueue(dir).size() < kReviewQueueLimit;
}

int QueueForReview(const std::filesystem::path& dir, std::string_view pictureBytes,
                   const ReviewEntry& entry, const GalleryLock&) {
  // Returns 0 both when the queue is full and when IDs are used up. The unnamed lock parameter
  // only requires that the caller holds the gallery lock.
  auto folder = GallerySubfolder(dir, kReviewFolderName, kLocReview);
  if (!ReviewQueueHasRoom(dir)) return 0;
  int id = NextId(folder);
  if (id == 0) return 0;
  // The counter first, so an ID a kill cut short is not given again; the entry file last,
  // since it is what makes the entry wait.
  std::string name = IdText(id);
  ReplaceFileVia(folder / (std::string(kWorkPrefix) + std::string(kReviewLastIdName)),
                 folder / kReviewLastIdName, name + "\r\n", kLocReview);
  ReplaceFileVia(folder / (std::string(kWorkPrefix) + name), folder / name, pictureBytes,
                 kLocReview);
  // The caller's id is replaced with the one just handed out.
  ReviewEntry queued = entry;
  queued.id = id;
  std::string entryName = name + std::string(kEntrySuffix);
  ReplaceFileVia(folder / (std::string(kWorkPrefix) + entryName), folder / entryName,
                 EntryText(queued), kLocReview);
  return id;
}

void DropReviewEntry(const std::filesystem::path& dir, int id, const GalleryLock&) {
  auto folder = ExistingFolder(dir);
  if (!folder) return;
  // Without its entry file the picture is a leftover the next start clears.
  Unlink(ReviewEntryPath(dir, id));
  // Flushing after each unlink fixes the order on disk: the entry file is gone before the picture
  // is.
  FlushDirectory(*folder);
  Unlink(ReviewPicturePath(dir, id));
  FlushDirectory(*folder);
}

std::vector<ReviewLeftover> FindReviewLeftovers(const std::filesystem::path& dir,
                                                std::size_t records) {
  std::vector<ReviewLeftover> found;
  auto folder = GalleryPath(dir, kReviewFolderName);
  // Names are sorted so leftovers are reported in a stable order. The entry-file test uses
  // symlink_status, so a dangling link at the entry name still counts as present.
  if (!IsFolderOfItsOwn(folder)) return found;
  auto names = Names(folder);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    auto path = folder / name;
    if (name.starts_with(kWorkPrefix)) {
      found.push_back({ReviewLeftover::kWorkFile, 0, 0, path,
                       "REVIEW/" + name + " is a work file left by an interrupted upload"});
    } else if (auto id = ReviewIdFromText(name);
               id && !std::filesystem::exists(std::filesystem::symlink_status(
                         ReviewEntryPath(dir, *id)))) {
      found.push_back({ReviewLeftover::kStrayPicture, *id, 0, path,
                       "REVIEW/" + name + " is a picture without its entry file"});
    }
  }
  auto queue = ReadReviewQueue(dir);
  if (queue.empty()) return found;
  // Matches on both the record's reviewId and its picture fingerprint, so a record that only
  // shares an ID with a queued entry is not taken for it.
  auto queuedAs = [&queue](const UploaderRecord& record) -> const ReviewEntry* {
    auto id = ReviewIdFromText(record.reviewId);
    for (const auto& entry : queue) {
      if (id == entry.id && entry.upload.picture == record.picture) return &entry;
    }
    return nullptr;
  };
  // Slots a record names: an approval that got to the record and was cut short before the
  // entry went. Past the records: its copy, put there before the record was written.
  auto uploaders = GalleryPath(dir, kUploaderFolderName);
  if (!IsFolderOfItsOwn(uploaders)) return found;
  for (const auto& name : Names(uploaders)) {
    auto number = ReviewIdFromText(name);
    // Uploader files are named by slot number; names that are not numbers, or are beyond
    // kGallerySlots, are skipped.
    if (!number || *number > kGallerySlots) continue;
    int slot = *number;
    auto record = ReadAnyUploaderRecord(dir, slot);
    if (!record || record->reviewId.empty()) continue;
    const ReviewEntry* entry = queuedAs(*record);
    if (entry == nullptr) continue;
    auto picture = ReadPictureBytes(PicturePath(dir, slot));
    // The slot's picture must still be the one the record fingerprints; otherwise the approval
    // never got the picture there, and nothing is reported for that slot.
    if (!picture || PictureFingerprint(*picture) != record->picture) continue;
    std::string id = IdText(entry->id);
    // records is the number of gallery records. A slot within it has its gallery record, so only
    // the queue entry is left over. A slot beyond it holds a copy and an uploader record without a
    // gallery record.
    if (static_cast<std::size_t>(slot) <= records) {
      found.push_back({ReviewLeftover::kApprovedEntry, entry->id, slot,
                       ReviewEntryPath(dir, entry->id),
                       "review entry " + id + " is still queued, but was approved as slot " +
                           name});
    } else {
      found.push_back({ReviewLeftover::kApprovalCopy, entry->id, slot, PicturePath(dir, slot),
                       "picture " + name + " is the copy of review entry " + id +
                           " an approval cut short left, without a record"});
    }
  }
  return found;
}

std::string ClearReviewLeftover(const std::filesystem::path& dir, const ReviewLeftover& leftover,
                                const GalleryLock& held) {
  switch (leftover.kind) {
    case ReviewLeftover::kApprovedEntry:
      // The lock already held is passed on, so the entry is dropped under the same lock.
      DropReviewEntry(dir, leftover.id, held);
      return "took review entry " + IdText(leftover.id) + " out of the queue";
    case ReviewLeftover::kApprovalCopy:
      // The picture before its record: a record alone is never believed.
      Unlink(leftover.path);
      Unlink(UploaderRecordPath(dir, leftover.slot));
      // One flush after both unlinks makes both removals reach the disk.
      FlushDirectory(dir);
      return "deleted picture " + std::to_string(leftover.slot) + "; review entry " +
             IdText(leftover.id) + " still waits";
    case ReviewLeftover::kStrayPicture:
    case ReviewLeftover::kWorkFile:
      Unlink(leftover.path);
      return "removed it";
  }
  // Reached only with a kind outside the enum's four values.
  return {};
}

}  // namespace mm
