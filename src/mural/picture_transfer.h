#pragma once
// What uploading and replacing share: the protocol question, the transfer command line, the
// receive itself, showing the received picture, and putting it in its slot.
#include <string>
#include <string_view>

#include "call/door.h"
#include "mural/gallery_files.h"
#include "platform/transfer/transfer.h"

namespace mm {

// Shows the protocol line at `menuRow` and asks for the letter; the answer upper-cased.
std::string ProtocolMenu(Door& door, int menuRow, int questionRow, int questionColumn);
// "dsz port " + port + protocol words + name + "> NUL"; "" for a letter other than X, Y, Z.
std::string TransferCommand(const DoorState& state, std::string_view letter,
                            std::string_view fileName);
enum class UploadNameCheck { kAccepted, kIntrusion, kNotAName };
// A DOS name (up to 8 letters, digits or _-!#$%&'()@^{}~, optionally "." and up to 3 more) is
// accepted. ",", " ", "." or ":" alone, and any name with "/", "\", ".." or a control
// character, are path tricks rather than typing slips: intrusions. Anything else is no name.
UploadNameCheck CheckUploadName(std::string_view name);
// Asks for the name of the file to upload at (row, column) until the answer is a name or
// empty, saying what a name may be after each one that is not; an intrusion ends the call.
// The answer is upper-cased first when `upperCase`.
std::string AskUploadName(Door& door, std::string_view prompt, int row, int column,
                          bool upperCase);

// The blinking start notice at `row` (upper-cased), with what the caller's terminal program
// must do (send with the protocol of `letter`, up to the size limit) on the line above it and
// how to cancel on the line under it.
void ShowTransferStart(Door& door, std::string notice, int row, std::string_view letter);
// How the transfer ended, centred at `row`: "Transfer complete!" only when a file arrived.
void ShowTransferOutcome(Door& door, const TransferResult& result, int row);
// Receives one file for the command line; a carrier lost meanwhile ends the call, and so
// does the caller's time running out (after the transfer has stopped and left nothing).
TransferResult ReceivePicture(Door& door, const std::string& commandText);
// Shows the received file as the viewer shows pictures, or the viewer's "File not found!"
// when nothing usable arrived.
void ShowReceivedPicture(Door& door, const TransferResult& result);
// Puts the received file in place as the picture of `slot`, replacing any old picture in one
// step, with its uploader record (the caller, now, the protocol of `letter`), and drops the
// private directory. False when nothing was placed. The exclusive lock is held.
bool PlacePicture(Door& door, TransferResult& result, int slot, std::string_view letter,
                  const GalleryLock& held);
// "ZMODEM" for "Z", and so on.
std::string ProtocolName(std::string_view letter);

}  // namespace mm
