#include "mural/replace.h"

#include <algorithm>

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "mural/gallery_files.h"
#include "mural/intrusion_log.h"
#include "mural/main_menu.h"
#include "mural/menu_screens.h"
#include "mural/number_text.h"
#include "mural/password.h"
#include "mural/picture_transfer.h"

namespace mm {
namespace {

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

bool SlotOpensWith(const Gallery& gallery, int slot, const std::string& password) {
  // A slot without a record has no owner, so no password opens it.
  if (slot < 1 || slot > gallery.loadedCount) return false;
  return PasswordMatches(gallery.passwords[slot], password);
}

std::string AskPassword(Door& door) {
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
  double slotValue = NumericValue(slotText);
  if (slotValue < 1 || slotValue > kGallerySlots) return ReplaceEnd::kDone;
  int slot = RoundToInt16(slotValue);

  std::string password = AskPassword(door);
  bool opens = SlotOpensWith(gallery, slot, password);
  std::fill(password.begin(), password.end(), '\0');
  if (!opens) {
    door.state.InputResult = slotText;
    FailedPasswordResponse(door, gallery, slotValue);
    return ReplaceEnd::kDone;
  }

  std::string fileName =
      AskUploadName(door, "FileName to replace # " + slotText + ": ", 7, 25, false);
  if (fileName.empty()) return ReplaceEnd::kDone;
  std::string letter = ProtocolMenu(door, 11, 13, 28);
  std::string command = TransferCommand(door.state, letter, fileName);
  if (command.empty()) return ReplaceEnd::kDone;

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
  if (answer == "N") return ReplaceEnd::kAgain;
  GalleryLock lock(door.directory, GalleryLock::kExclusive);
  PlacePicture(door, received, slot);
  return ReplaceEnd::kDone;
}

}  // namespace

void ReplacePicture(Door& door, Gallery& gallery) {
  while (ReplaceOnce(door, gallery) == ReplaceEnd::kAgain) {
  }
}

void FailedPasswordResponse(Door& door, Gallery& gallery, double slotValue) {
  AppendToIntrusionLog(door, FailedPasswordEntry(door.state.FirstName, slotValue));
  // Guessing gets one try in a few seconds, and only a few tries in a call.
  if (++gallery.failedPasswords >= kPasswordTriesPerCall) IntrusionResponse(door);
  ClearScreen(door, 0);
  for (const auto& line : kWrongPasswordScreen) {
    ColourPrint(door, line.text, 15, 0, line.blink, 0, line.row, 1, 0, 1, 0, 0);
  }
  PauseSeconds(door, kSecondsAfterWrongPassword);
  door.line.PurgeInput();
  PressEnter(door);
}

}  // namespace mm
