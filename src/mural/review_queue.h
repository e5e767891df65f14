#pragma once
// Uploads that wait for the sysop before they go on the wall (MURAL_REVIEW=1). Each waits in
// REVIEW/ as its picture "<ID>" and its entry file "<ID>.entry" (menu name, hashed password,
// the uploader record); the entry file, written last in one rename, is what makes it wait.
// IDs are never reused: "last" keeps the highest one given.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mural/gallery_files.h"
#include "mural/uploader_record.h"

namespace mm {

inline constexpr std::string_view kReviewFolderName = "REVIEW";
// The highest ID given, inside the folder.
inline constexpr std::string_view kReviewLastIdName = "last";
// Entries waiting at most; each picture is within the upload limit, so the bytes are bounded too.
inline constexpr std::size_t kReviewQueueLimit = 20;

struct ReviewEntry {
  int id = 0;
  std::string menuName;  // CP437, as the door stores it
  std::string password;  // hashed
  UploaderRecord upload;  // its `picture` fingerprints the queued picture
};

// An ID as written: digits only, no leading zero, at most 9 digits, not 0.
std::optional<int> ReviewIdFromText(std::string_view text);

std::filesystem::path ReviewPicturePath(const std::filesystem::path& dir, int id);
std::filesystem::path ReviewEntryPath(const std::filesystem::path& dir, int id);

// The entries waiting, lowest ID first; none when there is no REVIEW/. Throws FileError
// (ENOTDIR) when REVIEW is a link or a file rather than a folder of the gallery's own.
std::vector<ReviewEntry> ReadReviewQueue(const std::filesystem::path& dir);
std::optional<ReviewEntry> ReadReviewEntry(const std::filesystem::path& dir, int id);
bool ReviewQueueHasRoom(const std::filesystem::path& dir);

// Queues the picture under the next ID and returns it; 0 when the queue is full and nothing
// was written. The exclusive lock is held.
int QueueForReview(const std::filesystem::path& dir, std::string_view pictureBytes,
                   const ReviewEntry& entry, const GalleryLock& held);
// Takes an entry out of the queue: its entry file first, then its picture.
void DropReviewEntry(const std::filesystem::path& dir, int id, const GalleryLock& held);

// What a kill left in the queue, found under the lock and cleared by the next start.
struct ReviewLeftover {
  enum Kind {
    kApprovedEntry,  // its slot is on the wall (a record, its picture, a record naming it)
    kApprovalCopy,   // a picture past the last record that an approval cut short put there
    kStrayPicture,   // a queued picture without its entry file
    kWorkFile,       // a queue work file
  } kind;
  int id = 0;    // the review entry it belongs to; 0 for a work file
  int slot = 0;  // the slot of kApprovedEntry and kApprovalCopy
  std::filesystem::path path;
  std::string what;  // what it is, for the sysop
};
// `records` is how many records mural.dat holds. A REVIEW that is not a folder of its own
// holds nothing of the door's.
std::vector<ReviewLeftover> FindReviewLeftovers(const std::filesystem::path& dir,
                                                std::size_t records);
// Clears one; returns what was done. The exclusive lock is held.
std::string ClearReviewLeftover(const std::filesystem::path& dir, const ReviewLeftover& leftover,
                                const GalleryLock& held);

}  // namespace mm
