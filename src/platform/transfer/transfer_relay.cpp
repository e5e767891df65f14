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
#include <optional>
#include <string_view>


namespace mm {
namespace {

constexpr int64_t kWatchIntervalMillis = 500;
// Stop taking caller bytes while this many wait for the receiver.
constexpr std::size_t kBacklogLimit = 256 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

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
  bool line = false, input = false, output = false, made = false;
};

// Waits for the line, the receiver's output or its end, or news of the private folder. While
// bytes wait to go to the receiver its input's room matters too. The wait says what is ready,
// so nothing is read that has not arrived.
Ready WaitForWork(int lineFd, const ReceiverProcess& receiver, bool channelOpen, bool backlog,
                  int madeFd, int timeoutMillis, Clock& clock) {
  std::array<pollfd, 5> polls{pollfd{backlog ? receiver.Input() : -1, POLLOUT, 0},
                              pollfd{channelOpen ? receiver.Output() : -1, POLLIN, 0},
                              pollfd{lineFd, POLLIN, 0},
                              // While its output is open, its closing says the receiver ended.
                              pollfd{channelOpen ? -1 : receiver.ExitDescriptor(), POLLIN, 0},
                              pollfd{madeFd, POLLIN, 0}};
  if (clock.Poll(polls, timeoutMillis) <= 0) return {};
  return {polls[2].revents != 0, polls[0].revents != 0, polls[1].revents != 0,
          polls[4].revents != 0};
}

// The private folder against its limits. Bytes handed to the receiver count as written
// until a look at the folder says otherwise, so the folder is looked at as soon as what is
// in flight could have taken it past the limit, and only then. Each entry the receiver
// makes is counted as the kernel tells of it, before the receiver can make many more.
class FolderGuard {
 public:
  explicit FolderGuard(const RelayLimits& limits) : limits_(limits) {}

  void Fed(std::size_t bytes) { inFlight_ += static_cast<int64_t>(bytes); }
  bool LookDue() const {
    return !limits_.folder.empty() && written_ + inFlight_ > limits_.folderLimit;
  }
  int MadeDescriptor() const {
    return limits_.made != nullptr && limits_.folderEntries > 0 ? limits_.made->Descriptor() : -1;
  }

  // Counts the entries made so far; the end they call for, if any.
  std::optional<RelayEnd> CountEntries() {
    if (limits_.made == nullptr || limits_.folderEntries == 0) return std::nullopt;
    std::optional<std::size_t> made = limits_.made->Made();
    if (made && *made > limits_.folderEntries) return RelayEnd::kTooManyFiles;
    return std::nullopt;
  }
  // Looks at what the folder holds; the end it calls for, if any.
  std::optional<RelayEnd> Look() {
    if (limits_.folder.empty()) return std::nullopt;
    FolderUse use = FolderUsage(limits_.folder);
    written_ = use.bytes;
    inFlight_ = 0;
    if (limits_.folderEntries > 0 && use.entries > limits_.folderEntries) {
      return RelayEnd::kTooManyFiles;
    }
    if (use.bytes > limits_.folderLimit) return RelayEnd::kTooLarge;
    return std::nullopt;
  }

 private:
  const RelayLimits& limits_;
  int64_t written_ = 0;
  int64_t inFlight_ = 0;
};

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

// Passes what the receiver wrote to the caller; the cancel watch hears it on the way.
Drain DrainReceiver(int output, LineBackend& line, CancelWatch& cancel,
                    std::array<char, kChunk>& buffer) {
  for (;;) {
    ssize_t got = ::read(output, buffer.data(), buffer.size());
    if (got > 0) {
      std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
      cancel.Answered(bytes);
      if (!line.Send(bytes)) return Drain::kCarrierLost;
      if (static_cast<std::size_t>(got) < buffer.size()) return Drain::kOpen;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Drain::kOpen;
    return Drain::kClosed;
  }
}

}  // namespace

FolderUse FolderUsage(const std::filesystem::path& folder) {
  FolderUse use;
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return use;
  DIR* dir = ::fdopendir(dirFd);
  if (dir == nullptr) {
    ::close(dirFd);
    return use;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++use.entries;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      use.bytes += st.st_size;
    }
  }
  ::closedir(dir);
  return use;
}

RelayEnd RelayTransfer(LineBackend& line, std::string pending, ReceiverProcess& receiver,
                       Clock& clock, const RelayLimits& limits,
                       const std::function<bool()>& callEnds) {
  static thread_local std::array<char, kChunk> buffer;
  PipeSignalHeld pipeSignalHeld;
  Backlog toReceiver;
  toReceiver.Tail() = std::move(pending);
  CancelWatch cancel(limits.cancelFraming);
  if (cancel.Seen(std::string_view(toReceiver.Data(), toReceiver.Size()))) {
    return RelayEnd::kCancelled;
  }
  bool channelOpen = true;
  int64_t now = clock.MonotonicMillis();
  int64_t lastSenderByte = now;
  int64_t nextWatch = now;
  FolderGuard folder(limits);
  Ready ready;
  bool inputFull = false;  // the receiver took less than it was offered last time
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
      folder.Fed(FeedReceiver(receiver.Input(), toReceiver));
      inputFull = !toReceiver.Empty();
    }
    if (channelOpen && (ready.output || tick)) {
      Drain drained = DrainReceiver(receiver.Output(), line, cancel, buffer);
      if (drained == Drain::kCarrierLost) return RelayEnd::kCarrierLost;
      channelOpen = drained == Drain::kOpen;
    }
    if (ready.made || tick) {
      if (auto end = folder.CountEntries()) return *end;
    }
    if (folder.LookDue() || tick) {
      if (auto end = folder.Look()) return *end;
    }
    if (!channelOpen && receiver.Ended()) {
      // What it made since the last look counts as well.
      if (auto end = folder.CountEntries()) return *end;
      if (auto end = folder.Look()) return *end;
      return RelayEnd::kReceiverEnded;
    }

    int64_t wait = std::min({left, nextWatch - now, kWatchIntervalMillis});
    bool backlog = channelOpen && !toReceiver.Empty();
    int lineFd = toReceiver.Size() < kBacklogLimit ? line.ReadDescriptor() : -1;
    ready = WaitForWork(lineFd, receiver, channelOpen, backlog, folder.MadeDescriptor(),
                        static_cast<int>(std::max<int64_t>(wait, 0)), clock);
  }
}

}  // namespace mm
