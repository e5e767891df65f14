#include "platform/transfer_relay.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace mm {
namespace {

constexpr int kWatchIntervalMillis = 1000;
// Stop taking caller bytes while this many wait for the receiver.
constexpr std::size_t kBacklogLimit = 256 * 1024;
constexpr std::size_t kChunk = 16 * 1024;

// Waits for the line, the receiver's output or its end. While bytes wait to go to the
// receiver its writability matters too, which the clock's wait cannot ask for.
void WaitForWork(Clock& clock, int lineFd, const ReceiverProcess& receiver, bool channelOpen,
                 bool backlog, int timeoutMillis) {
  int channel = channelOpen ? receiver.Channel() : -1;
  if (!backlog) {
    std::array<int, 3> fds{lineFd, channel, receiver.ExitDescriptor()};
    clock.WaitReadable(fds, timeoutMillis);
    return;
  }
  std::array<pollfd, 3> polls{pollfd{channel, POLLIN | POLLOUT, 0}, pollfd{lineFd, POLLIN, 0},
                              pollfd{receiver.ExitDescriptor(), POLLIN, 0}};
  if (::poll(polls.data(), polls.size(), timeoutMillis) < 0 && errno != EINTR) return;
}

// Hands waiting caller bytes to the receiver without blocking. False once it is gone.
bool FeedReceiver(int channel, std::string& toReceiver) {
  while (!toReceiver.empty()) {
    ssize_t sent =
        ::send(channel, toReceiver.data(), toReceiver.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      toReceiver.erase(0, static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    toReceiver.clear();  // the receiver has closed its end; what is left is not wanted
    return false;
  }
  return true;
}

enum class Drain { kOpen, kClosed, kCarrierLost };

// Passes what the receiver wrote to the caller.
Drain DrainReceiver(int channel, LineBackend& line) {
  std::array<char, kChunk> buffer;
  for (;;) {
    ssize_t got = ::recv(channel, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (got > 0) {
      if (!line.Send(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
        return Drain::kCarrierLost;
      }
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drain::kOpen;
    return Drain::kClosed;
  }
}

}  // namespace

RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, int64_t deadlineMillis, const std::function<void()>& watch) {
  std::string toReceiver = std::move(pending);
  bool channelOpen = true;
  for (;;) {
    if (watch) watch();
    int64_t left = deadlineMillis - clock.MonotonicMillis();
    if (left <= 0) return RelayEnd::kTimedOut;

    if (toReceiver.size() < kBacklogLimit && !line.Receive(toReceiver))
      return RelayEnd::kCarrierLost;
    if (!line.CarrierPresent()) return RelayEnd::kCarrierLost;
    if (channelOpen) {
      FeedReceiver(receiver.Channel(), toReceiver);
      Drain drained = DrainReceiver(receiver.Channel(), line);
      if (drained == Drain::kCarrierLost) return RelayEnd::kCarrierLost;
      channelOpen = drained == Drain::kOpen;
    }
    if (!channelOpen && receiver.Ended()) return RelayEnd::kReceiverEnded;

    int timeout = static_cast<int>(std::min<int64_t>(left, kWatchIntervalMillis));
    bool backlog = channelOpen && !toReceiver.empty();
    int lineFd = toReceiver.size() < kBacklogLimit ? line.ReadDescriptor() : -1;
    WaitForWork(clock, lineFd, receiver, channelOpen, backlog, timeout);
  }
}

}  // namespace mm
