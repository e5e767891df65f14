#pragma once
// Receiving an upload: the transfer command text is turned into lrzsz's receiver, which
// runs in a fresh private directory under the gallery while its input and output are
// relayed to the caller line through the serial kit (so every backend, telnet escaping
// and the carrier watch keep working).
//
// Typical use by the gallery:
//   TransferResult r = ReceiveUpload(door.line, door.clock, request, [&] { return TimeIsUp(door); });
//   if (r.outcome == TransferOutcome::kCarrierLost) CarrierLost(door);
//   if (r.outcome == TransferOutcome::kReceived)   MoveReceivedFile(r, galleryDir / "SUNSET");
// The private directory goes away with the result (or with MoveReceivedFile).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/system/clock.h"
#include "platform/line/serial_kit.h"
#include "platform/transfer/transfer_directory.h"

namespace mm {

struct TransferRequest {
  std::string commandText;  // e.g. "dsz port 2 pB4096 rx -c SUNSET> NUL"
  std::filesystem::path galleryDirectory;
  int64_t sizeLimit = 1024 * 1024;  // most the whole transfer may write, in bytes
  int64_t timeLimitSeconds = 0;     // the caller's time left; the receiver is killed then
  int64_t senderSilenceSeconds = 60;  // nothing from the caller's sender this long: failed
};

enum class TransferOutcome {
  kReceived,         // receivedFile is the file, inside the private directory
  kRefused,          // the command text is not one the door writes; nothing ran
  kNotStarted,       // no private directory or no receiver (lrzsz missing)
  kFailed,           // the receiver reported a failed transfer
  kSenderSilent,     // nothing came from the caller's sender for senderSilenceSeconds
  kCancelled,        // the caller typed Ctrl-X five times
  kTimedOut,         // the caller's time ran out during the transfer
  kCarrierLost,      // the caller hung up; the caller of ReceiveUpload ends the call
  kNothingReceived,  // the transfer ended without a file
  kNotRegularFile,   // a link or other special entry was offered
  kTooLarge,         // the transfer wrote more than the size limit
  kTooManyFiles,     // the sender's batch made more than a handful of files
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::kRefused;
  UploadDirectory directory;           // removed when the result goes away
  std::filesystem::path receivedFile;  // set for kReceived
};

// Runs the transfer to its end. `timeIsUp` is asked at least once a second; true ends the
// transfer as kTimedOut, and the caller then ends the call (never from inside the relay, so
// nothing the relay holds is closed under it). Whatever it throws passes through after the
// receiver is killed and the private directory removed. The line is in transfer mode only
// while the relay runs. The received file has the door's plain data mode.
TransferResult ReceiveUpload(SerialKit& line, Clock& clock, const TransferRequest& request,
                             const std::function<bool()>& timeIsUp);

// Moves the received file to `target` (never over an existing file) and removes the
// private directory. False, with the received file discarded, when the move failed or the
// file is no longer a plain regular file.
bool MoveReceivedFile(TransferResult& result, const std::filesystem::path& target);

}  // namespace mm
