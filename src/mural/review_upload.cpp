/*
 * Carries a caller's upload into the review queue. Before the transfer, a check under the shared
 * lock asks whether the queue has room. After it, the received picture is read, described and
 * queued under the exclusive lock. Each lock covers only the queue call and is released before any
 * screen waits for Enter. The received folder is removed whether or not the picture was queued.
 */
#include "mural/review_upload.h"

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "mural/admin/picture_file.h"
#include "mural/call_gallery_lock.h"
#include "mural/picture_transfer.h"
#include "mural/review_queue.h"

namespace mm {
namespace {

void ShowQueueFull(Door& door) {
  ColourPrint(door, "Sorry, too many pictures wait for the sysop already. Try again later!",
              {.foreground = 14, .row = 21, .column = 1, .centre = 1});
  PressEnter(door);
}

void ShowQueued(Door& door) {
  ClearScreen(door, 0);
  ColourPrint(door, "Your picture waits for the sysop to look at it.",
              {.foreground = 11, .row = 11, .column = 1, .centre = 1});
  PressEnter(door);
}

}  // namespace

bool ReviewQueueTakesUpload(Door& door) {
  bool room = false;
  {
    // The block ends the lock's scope, so the lock is let go before ShowQueueFull waits on the
    // caller.
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
    room = ReviewQueueHasRoom(door.directory);
  }
  if (!room) ShowQueueFull(door);
  return room;
}

void QueueUploadForReview(Door& door, TransferResult& received, std::string_view letter,
                          const std::string& menuName, const std::string& hashed) {
  auto bytes = ReadPictureBytes(received.receivedFile,
                                static_cast<std::size_t>(door.settings.uploadSizeLimit));
  int id = 0;
  if (bytes) {
    ReviewEntry entry{0, menuName, hashed,
                      DescribeUpload(*bytes, door.state.UserName, ProtocolName(letter),
                                     door.clock.Now())};
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
    // A zero id means other uploads filled the queue after the earlier check, and nothing was
    // written.
    id = QueueForReview(door.directory, *bytes, entry, lock);
  }
  received.directory.Remove();
  received.receivedFile.clear();
  // A received file gone meanwhile is as a transfer that brought nothing: nothing to say.
  if (!bytes) return;
  if (id != 0) {
    ShowQueued(door);
  } else {
    ShowQueueFull(door);
  }
}

}  // namespace mm
