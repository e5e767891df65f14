#include "platform/transfer/transfer.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>

#include "platform/transfer/creation_order.h"
#include "platform/transfer/transfer_command.h"
#include "platform/transfer/transfer_process.h"
#include "platform/transfer/transfer_relay.h"

namespace mm {
namespace {

// What lrzsz sends to abort the other side: cancels, then backspaces over them.
constexpr std::string_view kSenderAbort =
    "\x18\x18\x18\x18\x18\x18\x18\x18\x08\x08\x08\x08\x08\x08\x08\x08";
// Only a batch's first file is ever used. A few more are an ordinary batch; beyond that the
// receiver is stopped before the entries can eat the file system's inodes.
constexpr std::size_t kMostEntries = 5;

// Keeps the line in transfer mode for exactly as long as the relay runs, whatever ends it.
class TransferModeScope {
 public:
  explicit TransferModeScope(LineBackend& line) : line_(line) { line_.SetTransferMode(true); }
  ~TransferModeScope() { line_.SetTransferMode(false); }
  TransferModeScope(const TransferModeScope&) = delete;
  TransferModeScope& operator=(const TransferModeScope&) = delete;

 private:
  LineBackend& line_;
};

// The receiver's own file-size limit lies well past the upload limit, so a file over the
// limit is seen growing past it by the relay's checks (made at least every quarter of the
// limit) and reported as too large; a receiver stopped by its own limit only says it failed,
// and lrzsz removes what it wrote.
int64_t ReceiverFileLimit(int64_t uploadLimit) {
  constexpr int64_t kLeastHeadroom = 64 * 1024;
  return uploadLimit + std::max(uploadLimit / 2, kLeastHeadroom);
}

TransferOutcome OutcomeOfChoice(ReceivedFileChoice choice) {
  switch (choice) {
    case ReceivedFileChoice::kChosen:
      return TransferOutcome::kReceived;
    case ReceivedFileChoice::kNothing:
      return TransferOutcome::kNothingReceived;
    case ReceivedFileChoice::kNotRegular:
      return TransferOutcome::kNotRegularFile;
    case ReceivedFileChoice::kTooLarge:
      return TransferOutcome::kTooLarge;
  }
  return TransferOutcome::kFailed;
}

TransferOutcome OutcomeOfRelay(RelayEnd end) {
  switch (end) {
    case RelayEnd::kCarrierLost:
      return TransferOutcome::kCarrierLost;
    case RelayEnd::kTimedOut:
      return TransferOutcome::kTimedOut;
    case RelayEnd::kCancelled:
      return TransferOutcome::kCancelled;
    case RelayEnd::kTooLarge:
      return TransferOutcome::kTooLarge;
    case RelayEnd::kTooManyFiles:
      return TransferOutcome::kTooManyFiles;
    case RelayEnd::kSenderSilent:
      return TransferOutcome::kSenderSilent;
    case RelayEnd::kReceiverEnded:
      break;
  }
  return TransferOutcome::kFailed;
}

}  // namespace

TransferResult ReceiveUpload(SerialKit& line, Clock& clock, const TransferRequest& request,
                             const std::function<bool()>& timeIsUp) {
  TransferResult result;
  std::optional<ReceiverInvocation> call = ReceiverArguments(request.commandText);
  LineBackend* backend = line.Backend();
  if (!call || !backend) return result;

  result.directory = UploadDirectory(request.galleryDirectory);
  if (!result.directory.Valid()) {
    result.outcome = TransferOutcome::kNotStarted;
    return result;
  }
  CreationOrder made(result.directory.Path());
  RelayLimits limits{clock.MonotonicMillis() + request.timeLimitSeconds * 1000,
                     request.senderSilenceSeconds * 1000,
                     result.directory.Path(),
                     request.sizeLimit,
                     kMostEntries,
                     &made,
                     // ZMODEM escapes a Ctrl-X in its data; XMODEM and YMODEM send it bare.
                     call->protocol == 'Z' ? CancelFraming::kAnywhere
                                           : CancelFraming::kBetweenBlocks};
  RelayEnd end;
  int status = -1;
  {
    ReceiverProcess receiver(ReceiverLaunch{call->argv, result.directory.Path(),
                                            ReceiverFileLimit(request.sizeLimit),
                                            call->discardMessages});
    if (!receiver.Running()) {
      result.outcome = TransferOutcome::kNotStarted;
      result.directory.Remove();
      return result;
    }
    TransferModeScope transferMode(*backend);
    end = RelayTransfer(*backend, line.TakePendingInput(), receiver, clock, limits, timeIsUp);
    if (end != RelayEnd::kReceiverEnded) receiver.Kill();
    status = receiver.Wait();
    // The caller's sender is told too, so it stops at once instead of waiting out its
    // own time-outs.
    if (end != RelayEnd::kReceiverEnded && end != RelayEnd::kCarrierLost) {
      backend->Send(kSenderAbort);
    }
  }
  if (end != RelayEnd::kReceiverEnded || !ExitedCleanly(status)) {
    result.outcome = OutcomeOfRelay(end);

    result.directory.Remove();
    return result;
  }
  ReceivedFile chosen =
      ChooseReceivedFile(result.directory.Path(), call->fileName, request.sizeLimit, made.First());
  result.outcome = OutcomeOfChoice(chosen.choice);
  if (result.outcome == TransferOutcome::kReceived) {
    result.receivedFile = chosen.path;
  } else {
    result.directory.Remove();
  }
  return result;
}

bool MoveReceivedFile(TransferResult& result, const std::filesystem::path& target) {
  bool moved = false;
  if (result.outcome == TransferOutcome::kReceived && !result.receivedFile.empty() &&
      MakePlainDataFile(result.receivedFile)) {
    moved = ::renameat2(AT_FDCWD, result.receivedFile.c_str(), AT_FDCWD, target.c_str(),
                        RENAME_NOREPLACE) == 0;
  }
  result.directory.Remove();
  result.receivedFile.clear();
  return moved;
}

}  // namespace mm
