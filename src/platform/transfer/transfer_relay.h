#pragma once
// Joins the receiver's input and output to the caller line until the receiver ends, the
// caller hangs up, cancels or falls silent, the private folder grows past the limit or holds
// more than a handful of entries, or the call's time is up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/system/clock.h"
#include "platform/line/line_backend.h"
#include "platform/transfer/cancel_watch.h"
#include "platform/transfer/creation_order.h"
#include "platform/transfer/transfer_process.h"

namespace mm {

enum class RelayEnd {
  kReceiverEnded,
  kCarrierLost,
  kTimedOut,      // the deadline passed or the watch said the call's time is up
  kSenderSilent,  // nothing from the caller's sender for the silence limit
  kCancelled,     // the caller typed Ctrl-X five times
  kTooLarge,      // the private folder holds more than the size limit
  kTooManyFiles,  // the receiver made more entries in the private folder than allowed
};

struct RelayLimits {
  int64_t deadlineMillis = 0;           // on the clock's monotonic scale
  int64_t senderSilenceMillis = 60000;  // no byte from the caller for this long ends it
  std::filesystem::path folder;         // watched for its size when not empty
  int64_t folderLimit = 0;              // bytes the folder may hold
  std::size_t folderEntries = 0;        // entries the receiver may make there (0: any number)
  CreationOrder* made = nullptr;        // the folder's watch, told of each entry as it is made
  CancelFraming cancelFraming = CancelFraming::kAnywhere;
};

// `pending` holds caller bytes already taken off the line; they go to the receiver first.
// `callEnds` runs twice a second, not on every pass: it reads the wall clock, and a transfer
// makes thousands of passes a second. True ends the relay as kTimedOut. Whatever it throws
// passes through.
RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, const RelayLimits& limits,
                       const std::function<bool()>& callEnds);

struct FolderUse {
  int64_t bytes = 0;        // in its regular files (what a receiver has written so far)
  std::size_t entries = 0;  // of every kind
};

// What is directly inside `folder`.
FolderUse FolderUsage(const std::filesystem::path& folder);

}  // namespace mm
