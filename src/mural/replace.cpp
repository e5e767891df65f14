/*
 * Lets a slot's owner swap the slot's picture after proving the password, guarding against both
 * guessing and the gallery changing underneath. ReplaceOnce reads a slot number, refuses a slot
 * that is locked out, checks the password through CheckSlotPassword with OpenSlot as the test,
 * then receives a file, shows it and asks for confirmation. The slot identity saved in `opened` at
 * the password check is compared again under a new exclusive lock before PlacePicture writes
 * anything. Wrong passwords are counted per slot across calls by the lockout store, and per call
 * in gallery.failedPasswords.
 */
#include "mural/replace.h"

#include <algorithm>
#include <cstdio>

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "mural/call_gallery_lock.h"
#include "mural/gallery_files.h"
#include "mural/gallery_store.h"
#include "mural/gallery_view.h"
#include "mural/intrusion_log.h"
#include "mural/main_menu.h"
#include "mural/menu_screens.h"
#include "mural/number_text.h"
#include "mural/password.h"
#include "mural/password_lockout.h"
#include "mural/picture_transfer.h"

namespace mm {
namespace {

// The per-call cap checked in FailedPasswordResponse. On the fifth failure IntrusionResponse runs
// before the warning screen is drawn.
constexpr int kPasswordTriesPerCall = 5;
constexpr int kSecondsAfterWrongPassword = 2;

struct WarningLine {
  int row;
  std::string_view text;
  int blink;
};

constexpr WarningLine kWrongPasswordScreen[] = {
    {5, "This is the Computer Police!", 1},
    {7, "You have attemped to replace a file in this system illegally", 0},
    {9, "You've been found guilty of being stupid for not remembering your password:", 0},
    {11, "Since the SYSOP is such a nice guy, he will:", 0},
    {13, "GIVE YOU ANOTHER CHANCE AT IT !!", 0},
};

// kChanged becomes "not tried" in CheckSlotPassword, so a slot holding a record the caller was
// never shown does not count a failure.
enum class Opening { kOpens, kWrongPassword, kChanged };

// The password is checked against the slot's record as it is now, and only while that is
// the record the caller was last shown; `opened` is then what the slot must still hold
// when the new picture goes in.
Opening OpenSlot(Door& door, const Gallery& gallery, int slot, const std::string& password,
                 std::string& opened, const GalleryLock& held) {
  auto now = ReadSlotHeld(door, slot, held);
  // A slot without a record has no owner, so no password opens it.
  if (!now) return Opening::kWrongPassword;
  // Indexed by slot number, as SlotKey's range check from 1 shows. A slot past what was loaded, or
  // one whose identity differs from the loaded one, holds a record the caller did not see.
  if (slot > gallery.loadedCount || now->identity != gallery.identities[slot]) {
    return Opening::kChanged;
  }
  if (!PasswordMatches(now->record.password, password)) return Opening::kWrongPassword;
  // The identity is saved only on a match; SlotStillHolds compares against it before the new
  // picture goes in.
  opened = now->identity;
  return Opening::kOpens;
}

// Told that the gallery changed, the caller sees it again as it is now.
void ShowChangedGallery(Door& door, Gallery& gallery) {
  ShowGalleryChanged(door);
  LoadGallery(door, gallery);
  ShowGalleryList(door, gallery);
  PressEnter(door);
}

// The key the slot's wrong passwords are counted under; "" for a slot without a record.
std::string SlotKey(const Gallery& gallery, int slot) {
  // With only 5 slots loaded, slot 7 gives "", under which CheckSlotPassword counts nothing.
  if (slot < 1 || slot > gallery.loadedCount) return {};
  return LockoutKey(gallery.names[slot], gallery.passwords[slot]);
}

void ShowSlotLocked(Door& door, const ClockReading& until) {
  char time[8];
  // "HH:MM" is five characters plus the terminator, so 6 of the 8 bytes are used, as in "14:05".
  std::snprintf(time, sizeof time, "%02d:%02d", until.hour, until.minute);
  ClearScreen(door, 0);
  ColourPrint(door, "Too many wrong passwords for this file!", 12, 0, 0, 1, 9, 1, 0, 1, 0, 0);
  ColourPrint(door, std::string("It takes no password until ") + time + ".", 15, 0, 0, 0, 11, 1, 0,
              1, 0, 0);
  PressEnter(door);
}

std::string AskPassword(Door& door) {
  // The echo is masked and the answer is limited to 12 characters. InputResult is overwritten with
  // zero bytes and then emptied, so the typed password does not stay in the door's buffer.
  std::string password = AskLine(door, "Please enter Password: ", 5, 25, 12, kEchoMask);
  std::fill(door.state.InputResult.begin(), door.state.InputResult.end(), '\0');
  door.state.InputResult.clear();
  return password;
}

enum class ReplaceEnd { kDone, kAgain };

ReplaceEnd ReplaceOnce(Door& door, Gallery& gallery) {
  ClearScreen(door, 0);
  std::string slotText = AskLine(door, "What file number do you wish to replace? ", 3, 18, 2);
  if (slotText.empty()) return ReplaceEnd::kDone;
  // The range is checked on the double before rounding, so "0" or any value above kGallerySlots
  // ends the attempt quietly, just as an empty answer does. slotValue is kept unrounded for the
  // log.
  double slotValue = NumericValue(slotText);
  if (slotValue < 1 || slotValue > kGallerySlots) return ReplaceEnd::kDone;
  int slot = RoundToInt16(slotValue);

  std::string key = SlotKey(gallery, slot);
  // This first check means a locked slot is refused before a password is asked for.
  // CheckSlotPassword checks the lock again under its own lock.
  if (auto until = LockedUntil(door, key)) {
    ShowSlotLocked(door, *until);
    return ReplaceEnd::kDone;
  }
  std::string password = AskPassword(door);
  std::string opened;
  // Runs under the exclusive lock that CheckSlotPassword holds. A changed slot returns nullopt, so
  // nothing is counted against it.
  auto result = CheckSlotPassword(door, key, [&](const GalleryLock& held) -> std::optional<bool> {
    Opening opening = OpenSlot(door, gallery, slot, password, opened, held);
    if (opening == Opening::kChanged) return std::nullopt;
    return opening == Opening::kOpens;
  });
  // The local copy of the password is zeroed as soon as the check is done, whatever its result.
  std::fill(password.begin(), password.end(), '\0');
  if (result.check == PasswordCheck::kNotTried) {
    ShowChangedGallery(door, gallery);
    return ReplaceEnd::kDone;
  }
  if (result.check == PasswordCheck::kLocked) {
    ShowSlotLocked(door, result.lockedUntil);
    return ReplaceEnd::kDone;
  }
  // Covers both kWrong and kWrongAndNowLocked. Only the failure that started a lockout adds the
  // lockout line to the log.
  if (result.check != PasswordCheck::kOpens) {
    std::string lockout;
    if (result.check == PasswordCheck::kWrongAndNowLocked) {
      lockout = LockoutEntry(slotValue, result.lockedUntil);
    }
    door.state.InputResult = slotText;
    FailedPasswordResponse(door, gallery, slotValue, lockout);
    return ReplaceEnd::kDone;
  }

  std::string fileName =
      AskUploadName(door, "FileName to replace # " + slotText + ": ", 7, 25, false);
  if (fileName.empty()) return ReplaceEnd::kDone;
  std::string letter = ProtocolMenu(door, 11, 13, 28);
  std::string command = TransferCommand(door.state, letter, fileName);
  if (command.empty()) return ReplaceEnd::kDone;

  // An X transfer starts lower on the screen: with 13, the lines sit at 12, 13 and 14 and the
  // outcome at 15. Other protocols use 9, with the outcome at 11.
  int startRow = letter == "X" ? 13 : 9;
  ShowTransferStart(door, "Start Upload of replacement file now!", startRow, letter);
  TransferResult received = ReceivePicture(door, command);
  ShowTransferOutcome(door, received, startRow + 2);
  if (received.outcome != TransferOutcome::kReceived) {
    // The old picture stays until a new one has arrived.
    PressEnter(door);
    return ReplaceEnd::kDone;
  }

  ClearScreen(door, 0);
  if (letter == "X") door.console.Write(fileName + "\r\n" + slotText + "\r\n");
  ShowReceivedPicture(door, received);
  std::string answer = UpperCased(AskLine(door, "Is this screen OK }[}^Y^/^N^}]} ? ", 22, 20, 1));
  // "N" returns kAgain, and ReplacePicture then asks for a slot number again. Any other answer,
  // including an empty one, goes on to placing the picture.
  if (answer == "N") return ReplaceEnd::kAgain;
  bool stillThere = false;
  {
    // The password was checked under a different lock, and the slot may have changed since then,
    // so `opened` is compared again before anything is written.
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
    stillThere = SlotStillHolds(door, slot, opened, lock);
    if (stillThere) PlacePicture(door, received, slot, letter, lock);
  }
  if (!stillThere) {
    // The slot's number now names someone else's picture: nothing is written there.
    received.directory.Remove();
    ShowChangedGallery(door, gallery);
  }
  return ReplaceEnd::kDone;
}

}  // namespace

// Loops for as long as the caller rejects the received picture; every other ending of ReplaceOnce
// returns kDone.
void ReplacePicture(Door& door, Gallery& gallery) {
  while (ReplaceOnce(door, gallery) == ReplaceEnd::kAgain) {
  }
}

// The log line is the failure entry followed directly by the lockout text, which is empty unless
// this failure started a lockout. The count lives in the Gallery, so it carries across every
// ReplacePicture loop within the call.
void FailedPasswordResponse(Door& door, Gallery& gallery, double slotValue,
                            std::string_view lockoutEntry) {
  AppendToIntrusionLog(door,
                       FailedPasswordEntry(door.state.FirstName, slotValue) + std::string(lockoutEntry));
  // Guessing gets one try in a few seconds, and only a few tries in a call.
  if (++gallery.failedPasswords >= kPasswordTriesPerCall) IntrusionResponse(door);
  ClearScreen(door, 0);
  for (const auto& line : kWrongPasswordScreen) {
    ColourPrint(door, line.text, 15, 0, line.blink, 0, line.row, 1, 0, 1, 0, 0);
  }
  PauseSeconds(door, kSecondsAfterWrongPassword);
  // Drops keys typed during the pause, so PressEnter waits for a fresh key.
  door.line.PurgeInput();
  PressEnter(door);
}

}  // namespace mm
