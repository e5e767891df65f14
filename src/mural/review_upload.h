#pragma once
// The caller's side of the review queue (MURAL_REVIEW=1): told before the transfer when the
// queue is full, and after it that the picture waits for the sysop.
#include <string>
#include <string_view>

#include "call/door.h"
#include "platform/transfer/transfer.h"

namespace mm {

// True when another upload may wait; else the caller is told so and waits for Enter.
bool ReviewQueueTakesUpload(Door& door);
// Queues the received picture with the caller's menu name and hashed password, and tells
// the caller whether it waits or the queue filled up meanwhile (nothing is kept then).
void QueueUploadForReview(Door& door, TransferResult& received, std::string_view letter,
                          const std::string& menuName, const std::string& hashed);

}  // namespace mm
