/*
 * Drives a caller's upload from choosing a protocol to the picture landing in its slot. The
 * caller's letter picks a row of kProtocols, which gives both the receiver command words and the
 * name shown. ReceivePicture runs the receive under the caller's time limit and leaves the file,
 * trimmed and renamed, in a private directory. ShowReceivedPicture points the viewer at that
 * directory for as long as it shows the file. PlacePicture then writes the uploader record and
 * renames the file into the gallery under the exclusive lock, removing the private directory
 * whether or not anything was placed.
 */
#include "mural/picture_transfer.h"

#include <cstdio>

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/screen.h"
#include "lintel/text_viewer.h"
#include "lintel/watches.h"
#include "mural/gallery_view.h"
#include "mural/main_menu.h"
#include "mural/menu_screens.h"
#include "mural/admin/picture_file.h"
#include "mural/picture_credit.h"
#include "mural/uploader_record.h"
#include "display/sauce.h"
#include "platform/transfer/dos_name.h"
#include "platform/transfer/transfer_command.h"

namespace mm {
namespace {

// One row per protocol: the letter the caller types, the words put into the command line between
// the port number and the file name, and the name shown to the caller and stored in the uploader
// record.
struct ProtocolWords {
  std::string_view letter, words, name;
};

// Looked up by a linear scan on the letter. A letter not found here prints no instruction line in
// ShowTransferStart, gives an empty command in TransferCommand, and is returned unchanged as its
// own name by ProtocolName.
constexpr ProtocolWords kProtocols[] = {
    {"X", " pB4096 rx -c ", "XMODEM"},
    {"Y", " rb -c -k ", "YMODEM"},
    {"Z", " ha bo pB4096 estimate 0 z rz ", "ZMODEM"},
};

// Pairs each transfer outcome with the line ShowTransferOutcome prints for it.
struct OutcomeLine {
  TransferOutcome outcome;
  std::string_view text;  // "{LIMIT}" stands for the upload size limit in bytes
};

constexpr int kGoodColour = 15, kBadColour = 12;
// Each outcome appears once, so the scan in ShowTransferOutcome finds at most one line. An outcome
// missing from this table keeps kNotStartedLine.
constexpr OutcomeLine kOutcomeLines[] = {
    {TransferOutcome::kReceived, "Transfer complete!"},
    {TransferOutcome::kCancelled, "Transfer cancelled!"},
    {TransferOutcome::kFailed, "Transfer failed!"},
    {TransferOutcome::kSenderSilent, "Transfer stopped: nothing came from your terminal program!"},
    {TransferOutcome::kTooLarge, "Transfer stopped: the file is over {LIMIT} bytes!"},
    {TransferOutcome::kTooManyFiles, "Transfer stopped: send one file, not a batch!"},
    {TransferOutcome::kNothingReceived, "Transfer ended without a file!"},
    {TransferOutcome::kNotRegularFile, "Transfer refused: not a plain file!"},
    {TransferOutcome::kTimedOut, "Transfer stopped: your time is up!"},
    {TransferOutcome::kCarrierLost, "Transfer stopped: the line was lost!"},
};
constexpr std::string_view kNotStartedLine = "The transfer could not be started!";

// Replaces only the first "{LIMIT}", whose length is the 7. With a limit of 65536, the kTooLarge
// line becomes "Transfer stopped: the file is over 65536 bytes!". Text without the marker comes
// back unchanged.
std::string WithLimit(std::string_view text, int64_t limit) {
  std::string out(text);
  if (auto at = out.find("{LIMIT}"); at != std::string::npos) {
    out.replace(at, 7, std::to_string(limit));
  }
  return out;
}

// Floor on the receive's time limit, applied in ReceivePicture. A caller with 3 minutes left gets
// 180 seconds, and one with 0 minutes still gets 60, so the receiver is not stopped before it
// starts.
constexpr int kMinimumTransferSeconds = 60;
constexpr int kUploadNameLength = 8;
// Answers that CheckUploadName treats as intrusions only when typed alone, compared as whole
// strings.
constexpr std::string_view kIntrusionNames[] = {",", " ", ".", ":"};
constexpr std::string_view kNameRule =
    "A name is up to 8 letters, digits or _-!#$%&'()@^{}~, then . and up to 3 more";

// Uses the same byte rule as the credit text: below 32, or 127. The cast to unsigned char keeps
// bytes above 127 from turning negative and being counted as control characters.
bool HasControlCharacter(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return true;
  }
  return false;
}

// Used only as a file name inside the private directory, never as a name in the gallery.
constexpr const char* kReceivedPictureName = "picture";

// Runs the viewer with the door pointed at another directory, and back again on every path.
class ViewerDirectory {
 public:
  // The directory is copied into saved_ before the swap, so the restore writes back the path as it
  // was, whatever the viewer leaves in door.directory.
  ViewerDirectory(Door& door, const std::filesystem::path& directory)
      : door_(door), saved_(door.directory) {
    door_.directory = directory;
  }
  ~ViewerDirectory() { door_.directory = saved_; }
  // Copying is deleted so that exactly one object restores the directory; two copies would each
  // write the saved path back when destroyed.
  ViewerDirectory(const ViewerDirectory&) = delete;
  ViewerDirectory& operator=(const ViewerDirectory&) = delete;

 private:
  Door& door_;
  std::filesystem::path saved_;
};

// X and YMODEM fill the last block up; that padding after the picture's SAUCE record or its
// end-of-text would leave the record short of the file's end, where every reader looks.
void TrimBlockPadding(Door& door, const std::string& commandText, const TransferResult& result) {
  // ReceiverArguments reads the protocol back out of the command line. A command it cannot parse,
  // or a Z transfer, is left exactly as received.
  const auto receiver = ReceiverArguments(commandText);
  if (!receiver || receiver->protocol == 'Z') return;
  const std::string bytes = ReadShownPicture(door, result.receivedFile);
  // LengthWithoutBlockPadding says how many leading bytes to keep, and the file is cut only when
  // that is shorter. A resize that fails sets ec and leaves the file as it was, without raising an
  // error.
  const std::size_t keep = LengthWithoutBlockPadding(bytes);
  std::error_code ec;
  if (keep < bytes.size()) std::filesystem::resize_file(result.receivedFile, keep, ec);
}

}  // namespace

// The notice is printed upper-cased through caseMode. The instruction line goes at row - 1, and
// only when the letter matches a table row; the cancel hint goes at row + 1. The replace flow
// passes row 13 for X and 9 otherwise, so those lines fall on rows 12 and 14, or 8 and 10.
void ShowTransferStart(Door& door, std::string notice, int row, std::string_view letter) {
  // The lines around the notice say what to do and how a caller with no sender gets out.
  // They go out first: a sender started on seeing the notice would take their "C" for the
  // receiver's request to begin.
  for (const auto& protocol : kProtocols) {
    if (protocol.letter != letter) continue;
    ColourPrint(door,
                "Send the file with " + std::string(protocol.name) +
                    " from your terminal program (at most " +
                    std::to_string(door.settings.uploadSizeLimit) + " bytes)",
                {.foreground = 11, .row = row - 1, .column = 1, .centre = 1});
  }
  ColourPrint(door, "Ctrl-X five times cancels",
              {.foreground = 7, .row = row + 1, .column = 1, .centre = 1});
  ColourPrint(door, notice,
              {.foreground = 15,
               .blink = 1,
               .beep = 1,
               .row = row,
               .column = 1,
               .centre = 1,
               .caseMode = 1});
}

// The text starts as the not-started line and is overwritten only by a matching table row. Only
// kReceived prints in kGoodColour; every other outcome, the fallback included, prints in
// kBadColour.
void ShowTransferOutcome(Door& door, const TransferResult& result, int row) {
  std::string text(kNotStartedLine);
  for (const OutcomeLine& line : kOutcomeLines) {
    if (line.outcome == result.outcome) text = WithLimit(line.text, door.settings.uploadSizeLimit);
  }
  const bool good = result.outcome == TransferOutcome::kReceived;
  ColourPrint(door, text,
              {.foreground = good ? kGoodColour : kBadColour,
               .beep = 1,
               .row = row,
               .column = 1,
               .centre = 1});
}

// Reads a one-character answer and upper-cases it, so "z" matches the Z row. Any other answer
// comes back as typed, and TransferCommand then returns "".
std::string ProtocolMenu(Door& door, int menuRow, int questionRow, int questionColumn) {
  ColourPrint(door, "(^X^)@modem@   (^Y^)@modem@   (^Z^)@modem@", 15, 0, 0, 0, menuRow, 1, 0, 1, 0,
              1);
  return UpperCased(AskLine(door, "Choose a protocol ", questionRow, questionColumn, 1));
}

// For port 2, letter "Y" and name "PIC.ANS", the result ends " port 2 rb -c -k PIC.ANS> NUL". No
// space goes before "> NUL", because each row's words already end in a space before the name.
std::string TransferCommand(const DoorState& state, std::string_view letter,
                            std::string_view fileName) {
  for (const auto& protocol : kProtocols) {
    if (protocol.letter == letter) {
      return "dsz port " + std::to_string(state.ComPort) + std::string(protocol.words) +
             std::string(fileName) + "> NUL";
    }
  }
  return {};
}

// The checks run in order: whole-answer intrusion names, then separators, "..", and control
// characters, and only then IsUploadFileName. So "..\X" is an intrusion before any name rule is
// tried, while "A*B" carries no intrusion mark and is decided by IsUploadFileName alone.
UploadNameCheck CheckUploadName(std::string_view name) {
  for (std::string_view intrusion : kIntrusionNames) {
    if (name == intrusion) return UploadNameCheck::kIntrusion;
  }
  if (name.find_first_of("/\\") != std::string_view::npos ||
      name.find("..") != std::string_view::npos || HasControlCharacter(name)) {
    return UploadNameCheck::kIntrusion;
  }
  return IsUploadFileName(name) ? UploadNameCheck::kAccepted : UploadNameCheck::kNotAName;
}

// An empty answer skips the check and counts as accepted; that is how the caller backs out, and
// ReplaceOnce then ends. An intrusion stores the typed name in InputResult for IntrusionResponse.
// After it, the loop carries on to the rule line like any non-name.
std::string AskUploadName(Door& door, std::string_view prompt, int row, int column,
                          bool upperCase) {
  bool ruleShown = false;
  for (;;) {
    std::string name = AskLine(door, prompt, row, column, kUploadNameLength);
    if (upperCase) name = UpperCased(name);
    const UploadNameCheck check = name.empty() ? UploadNameCheck::kAccepted : CheckUploadName(name);
    if (check == UploadNameCheck::kIntrusion) {
      door.state.InputResult = name;
      IntrusionResponse(door);
    }
    if (check == UploadNameCheck::kAccepted) {
      // The rule line sits at row + 1 and is cleared only if it was printed. The answer row itself
      // is cleared before each new ask.
      if (ruleShown) CLREOL(door, row + 1, 1, 0);
      return name;
    }
    CLREOL(door, row, 1, 0);
    ColourPrint(door, kNameRule, 12, 0, 0, 0, row + 1, 1, 0, 1, 0, 0);
    ruleShown = true;
  }
}

// The time limit is the caller's remaining minutes in seconds, with kMinimumTransferSeconds as the
// floor. The TimeIsUp callback lets the receiver be stopped from outside while it is running.
TransferResult ReceivePicture(Door& door, const std::string& commandText) {
  TransferRequest request;
  request.commandText = commandText;
  request.galleryDirectory = door.directory;
  request.sizeLimit = door.settings.uploadSizeLimit;
  request.timeLimitSeconds =
      std::max<int64_t>(int64_t{door.state.TimeLeftNow} * 60, kMinimumTransferSeconds);
  // The call is never ended from inside the transfer: the receiver is stopped and the
  // private folder gone before the line is closed.
  TransferResult result =
      ReceiveUpload(door.line, door.clock, request, [&door] { return TimeIsUp(door); });
  // The sender's bytes were the caller's activity; the time they took is charged.
  door.state.LastKeySecond = SecondsOfDay(door.clock.Now());
  // CarrierLost and CheckTime run only after ReceiveUpload has returned, so each acts on a
  // transfer that has already stopped. CheckTime is given the second just stored as the last key.
  if (result.outcome == TransferOutcome::kCarrierLost) CarrierLost(door);
  if (result.outcome == TransferOutcome::kTimedOut) CheckTime(door, door.state.LastKeySecond);
  if (result.outcome == TransferOutcome::kReceived) {
    // The padding is trimmed before the rename, so the file handed on already holds its final
    // bytes.
    TrimBlockPadding(door, commandText, result);
    // Whatever name the sender gave, the viewer gets one it can open.
    auto shown = result.receivedFile.parent_path() / kReceivedPictureName;
    // If the rename fails, receivedFile keeps the sender's name, and the file is shown and placed
    // under that name.
    if (std::rename(result.receivedFile.c_str(), shown.c_str()) == 0) result.receivedFile = shown;
  }
  return result;
}

void ShowReceivedPicture(Door& door, const TransferResult& result) {
  // Also catches a result whose receivedFile PlacePicture has already cleared. The pause gives the
  // caller two seconds to read the message.
  if (result.outcome != TransferOutcome::kReceived || result.receivedFile.empty()) {
    NewLines(door, 1);
    ColourPrint(door, "File not found!", {.foreground = 12, .beep = 1, .newLine = 1, .centre = 1});
    PauseSeconds(door, 2);
    return;
  }
  // The guard lives until the function returns, so both the viewer and the credit line run while
  // door.directory points at the private folder. ShowTextFile is therefore handed only the file
  // name.
  ViewerDirectory inPrivateDirectory(door, result.receivedFile.parent_path());
  std::string name = result.receivedFile.filename().string();
  ShowTextFile(door, name, 1, 1);
  ShowPictureCredit(door, result.receivedFile);
}

std::string ProtocolName(std::string_view letter) {
  for (const auto& protocol : kProtocols) {
    if (protocol.letter == letter) return std::string(protocol.name);
  }
  // An unknown letter is returned as typed, so the uploader record still names what was chosen.
  return std::string(letter);
}

// Nothing is written unless MakePlainDataFile succeeds. The bytes for the record are read capped
// at the size limit; if that read fails, no record is written, but the picture is still renamed
// into place. On every path the private directory is removed and receivedFile cleared, so a later
// ShowReceivedPicture shows "File not found!".
bool PlacePicture(Door& door, TransferResult& result, int slot, std::string_view letter,
                  const GalleryLock& held) {
  bool placed = false;
  if (result.outcome == TransferOutcome::kReceived && !result.receivedFile.empty() &&
      MakePlainDataFile(result.receivedFile)) {
    // The record goes first: cut short before the picture moves, it names a picture that
    // is not there and is never believed.
    if (auto bytes = ReadPictureBytes(result.receivedFile,
                                      static_cast<std::size_t>(door.settings.uploadSizeLimit))) {
      WriteUploaderRecord(door.directory, slot,
                          DescribeUpload(*bytes, door.state.UserName, ProtocolName(letter),
                                         door.clock.Now()),
                          held);
    }
    auto target = door.directory / PictureName(slot);
    placed = std::rename(result.receivedFile.c_str(), target.c_str()) == 0;
  }
  result.directory.Remove();
  result.receivedFile.clear();
  return placed;
}

}  // namespace mm
