#pragma once
// Joins the receiver's input and output to the caller line until the receiver ends, the
// caller hangs up or the time runs out.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/line_backend.h"
#include "platform/transfer_process.h"

namespace mm {

enum class RelayEnd { kReceiverEnded, kCarrierLost, kTimedOut };

// `pending` holds caller bytes already taken off the line; they go to the receiver first.
// `watch` runs on every pass, at least once a second. `deadlineMillis` is on the clock's
// monotonic scale.
RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, int64_t deadlineMillis, const std::function<void()>& watch);

}  // namespace mm
