#include "platform/transfer/transfer_relay.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/transfer/cancel_watch.h"

namespace mm {
namespace {

constexpr int64_t kWatchIntervalMillis = 500;
// Stop taking caller bytes while this many wait for the receiver.
constexpr std::size_t kBacklogLimit = 256 * 1024;
constexpr std::size_t kChunk = 64 * 1024;
// The folder is looked at again after this many bytes went to the receiver, at most.
constexpr std::size_t kFolderCheckBytes = 1024 * 1024;

// Caller bytes on their way to the receiver. Sent bytes are skipped, not moved, so a
// partly taken chunk costs no copying.
class Backlog {
 public:
  std::string& Tail() {
    if (start_ == bytes_.size()) {
      bytes_.clear();
      start_ = 0;
    } else if (start_ >= kChunk && start_ * 2 >= bytes_.size()) {
      bytes_.erase(0, start_);
      start_ = 0;
    }
    return bytes_;
  }
  std::size_t Size() const { return bytes_.size() - start_; }
  bool Empty() const { return Size() == 0; }
  const char* Data() const { return bytes_.data() + start_; }
  void Consume(std::size_t count) { start_ += count; }
  void Clear() {
    bytes_.clear();
    start_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t start_ = 0;
};

// What the last wait found ready.
struct Ready {
  bool line = false, input = false, output = false;
};

// Waits for the line, the receiver's output or its end. While bytes wait to go to the
// receiver its input's room matters too. The wait says what is ready, so nothing is read
// that has not arrived.
Ready WaitForWork(int lineFd, const ReceiverProcess& receiver, bool channelOpen, bool backlog,
                  int timeoutMillis, Clock& clock) {
  std::array<pollfd, 4> polls{pollfd{backlog ? receiver.Input() : -1, POLLOUT, 0},
                              pollfd{channelOpen ? receiver.Output() : -1, POLLIN, 0},
                              pollfd{lineFd, POLLIN, 0},
                              // While its output is open, its closing says the receiver ended.
                              pollfd{channelOpen ? -1 : receiver.ExitDescriptor(), POLLIN, 0}};
  if (clock.Poll(polls, timeoutMillis) <= 0) return {};
  return {polls[2].revents != 0, polls[0].revents != 0, polls[1].revents != 0};
}

// SIGPIPE held back while the relay writes to a receiver that may have gone; one that came
// meanwhile is taken away, not delivered.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!pendingBefore_ && sigismember(&pending, SIGPIPE) == 1) {
      timespec now{};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{}, before_{};
  bool pendingBefore_ = false;
};

// Hands waiting caller bytes to the receiver without blocking. The count handed over.
std::size_t FeedReceiver(int input, Backlog& toReceiver) {
  std::size_t fed = 0;
  while (!toReceiver.Empty()) {
    std::size_t size = toReceiver.Size();
    ssize_t sent = ::write(input, toReceiver.Data(), size);
    if (sent > 0) {
      toReceiver.Consume(static_cast<std::size_t>(sent));
      fed += static_cast<std::size_t>(sent);
      if (static_cast<std::size_t>(sent) < size) break;  // full: trying again only fails
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    toReceiver.Clear();  // the receiver has closed its end; what is left is not wanted
    break;
  }
  return fed;
}

enum class Drain { kOpen, kClosed, kCarrierLost };

// Passes what the receiver wrote to the caller.
Drain DrainReceiver(int output, LineBackend& line, std::array<char, kChunk>& buffer) {
  for (;;) {
    ssize_t got = ::read(output, buffer.data(), buffer.size());
    if (got > 0) {
      if (!line.Send(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
        return Drain::kCarrierLost;
      }
      if (static_cast<std::size_t>(got) < buffer.size()) return Drain::kOpen;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drain::kOpen;
    return Drain::kClosed;
  }
}

}  // namespace

int64_t FolderBytes(const std::filesystem::path& folder) {
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return 0;
  }
  int64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      total += st.st_size;
    }
  }
  ::closedir(dir);
  return total;
}

RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, const RelayLimits& limits,
                       const std::function<bool()>& callEnds) {
  static thread_local std::array<char, kChunk> buffer;
  PipeSignalHeld pipeSignalHeld;
  Backlog toReceiver;
  toReceiver.Tail() = std::move(pending);
  CancelWatch cancel;
  if (cancel.Seen(std::string_view(toReceiver.Data(), toReceiver.Size()))) {
    return RelayEnd::kCancelled;
  }
  bool channelOpen = true;
  int64_t now = clock.MonotonicMillis();
  int64_t lastSenderByte = now;
  int64_t nextWatch = now;
  std::size_t sinceFolderCheck = 0;
  Ready ready;
  bool inputFull = false;  // the receiver took less than it was offered last time
  // Often enough that the folder never holds much more than the limit.
  const std::size_t folderCheckBytes = static_cast<std::size_t>(
      std::clamp<int64_t>(limits.folderLimit / 4, 4096, kFolderCheckBytes));
  for (;;) {
    now = clock.MonotonicMillis();
    bool tick = now >= nextWatch;
    if (tick) {
      nextWatch = now + kWatchIntervalMillis;
      if (callEnds && callEnds()) return RelayEnd::kTimedOut;
      if (!line.CarrierPresent()) return RelayEnd::kCarrierLost;
    }
    int64_t left = limits.deadlineMillis - now;
    if (left <= 0) return RelayEnd::kTimedOut;

    if (toReceiver.Size() < kBacklogLimit && (ready.line || tick)) {
      std::string& tail = toReceiver.Tail();
      std::size_t before = tail.size();
      bool alive = line.Receive(tail);
      if (tail.size() > before) {
        lastSenderByte = now;
        if (cancel.Seen(std::string_view(tail).substr(before))) return RelayEnd::kCancelled;
      }
      if (!alive) return RelayEnd::kCarrierLost;
    }
    if (now - lastSenderByte >= limits.senderSilenceMillis) return RelayEnd::kSenderSilent;
    if (channelOpen && (ready.input || !inputFull || tick) && !toReceiver.Empty()) {
      sinceFolderCheck += FeedReceiver(receiver.Input(), toReceiver);
      inputFull = !toReceiver.Empty();
    }
    if (channelOpen && (ready.output || tick)) {
      Drain drained = DrainReceiver(receiver.Output(), line, buffer);
      if (drained == Drain::kCarrierLost) return RelayEnd::kCarrierLost;
      channelOpen = drained == Drain::kOpen;
    }
    if (!limits.folder.empty() && (sinceFolderCheck >= folderCheckBytes || tick)) {
      sinceFolderCheck = 0;
      if (FolderBytes(limits.folder) > limits.folderLimit) return RelayEnd::kTooLarge;
    }
    if (!channelOpen && receiver.Ended()) return RelayEnd::kReceiverEnded;

    int64_t wait = std::min({left, nextWatch - now, kWatchIntervalMillis});
    bool backlog = channelOpen && !toReceiver.Empty();
    int lineFd = toReceiver.Size() < kBacklogLimit ? line.ReadDescriptor() : -1;
    ready = WaitForWork(lineFd, receiver, channelOpen, backlog,
                        static_cast<int>(std::max<int64_t>(wait, 0)), clock);
  }
}

}  // namespace mm
