#include "mural/upload.h"

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "mural/call_gallery_lock.h"
#include "mural/gallery_store.h"
#include "mural/gallery_view.h"
#include "mural/main_menu.h"
#include "mural/menu_screens.h"
#include "mural/password.h"
#include "mural/picture_transfer.h"
#include "mural/review_upload.h"
#include "mural/uploader_record.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

void ShowNoRoom(Door& door) {
  ColourPrint(door, "Sorry at this time there is no room left to upload!",
              {.foreground = 14, .row = 21, .column = 1, .centre = 1});
  PressEnter(door);
}

// True when the caller accepts the picture (Enter or Y); false for N.
bool ConfirmPicture(Door& door, const TransferResult& result) {
  for (;;) {
    ClearScreen(door, 0);
    ShowReceivedPicture(door, result);
    std::string answer = UpperCased(AskLine(door, "Is this screen OK }[}^Y^/^N^}]} ? ", 22, 20, 1));
    if (answer.empty() || answer == "Y") return true;
    if (answer == "N") return false;
  }
}

struct SlotNaming {
  std::string menuName, password;
};

SlotNaming AskNaming(Door& door) {
  bool quoteRefused = false;
  for (;;) {
    ClearScreen(door, 0);
    if (quoteRefused) {
      ColourPrint(door, "A menu name cannot hold a double quote (\")",
                  {.foreground = 12, .row = 9, .column = 1, .centre = 1});
    }
    std::string menuName = AskLine(door, "Name you want on the Menu? [15 chars. max]", 11, 10, 15);
    // A quote would split the gallery record apart when it is read back.
    quoteRefused = menuName.find('"') != std::string::npos;
    if (menuName.empty() || quoteRefused) continue;
    std::string password =
        AskLine(door, "Enter a Password [12 Characters Max.]", 13, 20, 12, kEchoMask);
    std::fill(door.state.InputResult.begin(), door.state.InputResult.end(), '\0');
    door.state.InputResult.clear();
    if (password.empty()) continue;
    return {menuName, password};
  }
}

}  // namespace

void UploadPicture(Door& door, Gallery& gallery) {
  if (gallery.loadedCount >= kGallerySlots) {
    ShowNoRoom(door);
    return;
  }
  // Told before the transfer, so no caller sends a picture that cannot be kept.
  if (door.settings.reviewUploads && !ReviewQueueTakesUpload(door)) return;
  ClearScreen(door, 0);
  std::string uploadName =
      AskUploadName(door, "What is the filename }(}^NO EXTENTION^})} to upload?  ", 3, 10, true);
  if (uploadName.empty()) return;
  std::string letter = ProtocolMenu(door, 5, 7, 30);
  std::string command = TransferCommand(door.state, letter, uploadName);
  if (command.empty()) return;

  ShowTransferStart(door, "Start transfer now", 9, letter);
  TransferResult received = ReceivePicture(door, command);
  ShowTransferOutcome(door, received, 11);
  PressEnter(door);

  // Nothing received: no slot is taken for a picture that is not there.
  if (received.outcome != TransferOutcome::kReceived) return;
  if (!ConfirmPicture(door, received)) return;
  SlotNaming naming = AskNaming(door);
  std::string hashed = HashPassword(naming.password);
  std::fill(naming.password.begin(), naming.password.end(), '\0');
  if (door.settings.reviewUploads) {
    QueueUploadForReview(door, received, letter, naming.menuName, hashed);
    return;
  }

  // The slot number comes from the file itself, under the lock, so two nodes never get the
  // same slot. The picture goes into place before its record is written: a kill between the
  // two leaves a picture without a record, which the next start clears away.
  int slot = 0;
  {
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
    int count = RecordCountHeld(door, lock);
    slot = count < kGallerySlots ? count + 1 : 0;
    if (slot != 0 && PlacePicture(door, received, slot, letter, lock)) {
      try {
        AppendEntryHeld(door, naming.menuName, hashed, lock);
      } catch (const DoorError&) {
        // No record, no picture: the slot stays free.
        std::error_code ignored;
        std::filesystem::remove(door.directory / PictureName(slot), ignored);
        std::filesystem::remove(UploaderRecordPath(door.directory, slot), ignored);
        throw;
      }
    }
  }
  if (slot == 0) ShowNoRoom(door);
}

}  // namespace mm
