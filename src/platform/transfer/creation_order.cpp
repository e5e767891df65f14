#include "platform/transfer/creation_order.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace mm {
namespace {

// Closing an inotify instance waits out a kernel grace period, up to tens of milliseconds at
// the end of every upload, so the process keeps one and only adds and removes watches.
int SharedInstance() {
  static const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return fd;
}

}  // namespace

CreationOrder::CreationOrder(const std::filesystem::path& directory) : fd_(SharedInstance()) {
  if (fd_ >= 0) wd_ = ::inotify_add_watch(fd_, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  if (wd_ < 0) fd_ = -1;
}

CreationOrder::~CreationOrder() {
  if (fd_ >= 0) ::inotify_rm_watch(fd_, wd_);
}

void CreationOrder::ReadEvents() {
  if (fd_ < 0) return;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {  // read to the end, even once count is lost, so the descriptor falls quiet
    ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      if (event.mask & IN_Q_OVERFLOW) {
        lost_ = true;
      } else if (event.wd == wd_ && event.len > 0) {  // not a watch that went before
        if (!first_) first_ = std::string(buffer.data() + at + sizeof event);
        ++made_;
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

std::optional<std::string> CreationOrder::First() {
  ReadEvents();
  // Events come in order: a first told before the kernel lost count is still the first.
  return first_;
}

std::optional<std::size_t> CreationOrder::Made() {
  ReadEvents();
  if (fd_ < 0 || lost_) return std::nullopt;
  return made_;
}

}  // namespace mm
