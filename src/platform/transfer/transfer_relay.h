#pragma once
// Joins the receiver's input and output to the caller line until the receiver ends, the
// caller hangs up, cancels or falls silent, the private folder grows past the limit, or the
// call's time is up.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/system/clock.h"
#include "platform/line/line_backend.h"
#include "platform/transfer/transfer_process.h"

namespace mm {

enum class RelayEnd {
  kReceiverEnded,
  kCarrierLost,
  kTimedOut,      // the deadline passed or the watch said the call's time is up
  kSenderSilent,  // nothing from the caller's sender for the silence limit
  kCancelled,     // the caller typed Ctrl-X five times
  kTooLarge,      // the private folder holds more than the size limit
};

struct RelayLimits {
  int64_t deadlineMillis = 0;           // on the clock's monotonic scale
  int64_t senderSilenceMillis = 60000;  // no byte from the caller for this long ends it
  std::filesystem::path folder;         // watched for its size when not empty
  int64_t folderLimit = 0;              // bytes the folder may hold
};

// `pending` holds caller bytes already taken off the line; they go to the receiver first.
// `callEnds` runs twice a second, not on every pass: it reads the wall clock, and a transfer
// makes thousands of passes a second. True ends the relay as kTimedOut. Whatever it throws
// passes through.
RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, const RelayLimits& limits,
                       const std::function<bool()>& callEnds);

// Bytes in the regular files directly inside `folder` (what a receiver has written so far).
int64_t FolderBytes(const std::filesystem::path& folder);

}  // namespace mm
