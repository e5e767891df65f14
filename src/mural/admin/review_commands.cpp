/*
 * Carries out the review-queue commands: pending lists the entries under a shared lock, and
 * approve and reject change the queue under an exclusive lock. Approving checks that the entry's
 * saved picture still matches its fingerprint and that there is room. It then writes the uploader
 * record, the picture and the gallery record in that order, and only after that drops the entry.
 * Each command checks its ID argument before taking any lock.
 */
#include "mural/admin/review_commands.h"

#include <cstdio>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/sysop_text.h"
#include "mural/admin/tool_failure.h"
#include "mural/gallery.h"
#include "mural/gallery_store.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

ToolFailure NoSuchEntry(int id) {
  return ToolFailure("no review entry " + std::to_string(id));
}

}  // namespace

int ReviewIdArgument(const std::string& text) {
  auto id = ReviewIdFromText(text);
  // The argument is passed through SysopText before it is echoed back in the error, since it is
  // arbitrary typed text.
  if (!id) throw ToolFailure("\"" + SysopText(text) + "\" is not a review entry ID");
  return *id;
}

std::string PendingLine(const ReviewEntry& entry) {
  char head[48];
  // The ID is right-aligned in three columns, so the menu names line up for IDs up to 999.
  std::snprintf(head, sizeof head, "%3d  ", entry.id);
  const UploaderRecord& up = entry.upload;
  std::string line = head + SysopTextPadded(entry.menuName, 15) + "  by " +
                     SysopText(up.uploader) + " " + UploadDate(up.when) + "  " +
                     Counted(static_cast<long long>(up.size), "byte", "bytes") + "  " +
                     SysopText(up.protocol);
  if (!up.title.empty() || !up.author.empty()) {
    line += "  \"" + SysopText(up.title) + "\" by " + SysopText(up.author);
  }
  return line;
}

int ApproveReviewEntry(Door& door, int id, const GalleryLock& held) {
  const auto& dir = door.directory;
  auto entry = ReadReviewEntry(dir, id);
  if (!entry) throw NoSuchEntry(id);
  auto picture = ReadPictureBytes(ReviewPicturePath(dir, id));
  // A missing picture and a picture whose fingerprint no longer matches the queued upload are
  // treated the same way: the entry stays in the queue, and only reject can clear it.
  if (!picture || PictureFingerprint(*picture) != entry->upload.picture) {
    throw ToolFailure("review entry " + std::to_string(id) +
                      " has lost its picture; reject " + std::to_string(id) +
                      " takes it out of the queue");
  }
  // The count is taken under the lock the caller holds, so no other writer can take the slot
  // between this check and the append.
  int records = RecordCountHeld(door, held);
  if (records >= kGallerySlots) {
    throw ToolFailure("no room left: the gallery has 80 slots; review entry " +
                      std::to_string(id) + " still waits");
  }
  int slot = records + 1;
  // Record, picture, then the gallery record: until that append the slot is not there, and
  // what went before is a copy the next start deletes while the entry still waits.
  UploaderRecord record = entry->upload;
  // The uploader record keeps the entry's ID, and "show" later reports it as "approved from review
  // entry N".
  record.reviewId = std::to_string(id);
  WriteUploaderRecord(dir, slot, record, held);
  ReplaceFileVia(dir / kAddedPictureWork, PicturePath(dir, slot), *picture, kLocPicture);
  // The stored password is carried over from the entry unchanged.
  AppendEntryHeld(door, entry->menuName, entry->password, held);
  // The entry is dropped only after the append. A stop between the two leaves the slot in place
  // and the entry still waiting, and the next start clears what is left over.
  DropReviewEntry(dir, id, held);
  return slot;
}

void RejectReviewEntry(const std::filesystem::path& dir, int id, const GalleryLock& held) {
  // The entry is checked first, so an unknown ID fails before anything is dropped.
  if (!ReadReviewEntry(dir, id)) throw NoSuchEntry(id);
  DropReviewEntry(dir, id, held);
}

int PendingCommand(ToolContext& context, const std::vector<std::string>&) {
  // Listing only reads, so a shared lock is enough.
  GalleryLock lock(context.door.directory, GalleryLock::kShared);
  auto queue = ReadReviewQueue(context.door.directory);
  for (const auto& entry : queue) context.out << PendingLine(entry) << "\n";
  if (queue.empty()) {
    context.out << "nothing waits\n";
  } else {
    context.out << Counted(static_cast<long long>(queue.size()), "picture waits",
                           "pictures wait")
                << "\n";
  }
  return 0;
}

int ApproveCommand(ToolContext& context, const std::vector<std::string>& args) {
  // A bad ID fails before the exclusive lock is taken.
  int id = ReviewIdArgument(args[0]);
  GalleryLock lock(context.door.directory, GalleryLock::kExclusive);
  int slot = ApproveReviewEntry(context.door, id, lock);
  context.out << "review entry " << id << " approved as slot " << slot << "\n";
  return 0;
}

int RejectCommand(ToolContext& context, const std::vector<std::string>& args) {
  int id = ReviewIdArgument(args[0]);
  GalleryLock lock(context.door.directory, GalleryLock::kExclusive);
  RejectReviewEntry(context.door.directory, id, lock);
  context.out << "review entry " << id << " rejected; its picture is deleted\n";
  return 0;
}

}  // namespace mm
