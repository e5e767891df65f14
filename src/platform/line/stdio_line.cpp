/*
 * Drives the caller over a pair of descriptors. The constructor puts each terminal into raw mode
 * and saves the settings it found, both in the object and in a process-wide table that an atexit
 * handler restores. CarrierPresent reads ahead into arrived_, which Receive hands over before it
 * reads again. Send writes everything through LineWriter and gives up on hang-up or when the send
 * watch says so.
 */
#include "platform/line/stdio_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/system/fd_io.h"

namespace mm {
namespace {

// Cap on bytes held in arrived_ and on one read straight into the caller's string.
constexpr std::size_t kArrivedLimit = 64 * 1024;

// A door that leaves through exit() without unwinding still hands the board its terminal
// back as it was found.
struct ExitRestore {
  struct Entry {
    int fd = -1;
    termios settings{};
  };
  std::array<Entry, 2> entries;
  bool registered = false;
};
ExitRestore exitRestore;

extern "C" void RestoreAtExit() {
  for (auto& entry : exitRestore.entries) {
    if (entry.fd >= 0) tcsetattr(entry.fd, TCSADRAIN, &entry.settings);
    entry.fd = -1;
  }
}

void RememberForExit(int fd, const termios& settings) {
  // Registered once; if atexit fails, registered stays false and the next call tries again.
  if (!exitRestore.registered) exitRestore.registered = std::atexit(RestoreAtExit) == 0;
  for (auto& entry : exitRestore.entries) {
    if (entry.fd < 0) {
      entry = {fd, settings};
      return;
    }
  }
}

void ForgetForExit(int fd) {
  for (auto& entry : exitRestore.entries) {
    if (entry.fd == fd) entry.fd = -1;
  }
}

// Same device and inode means stdin and stdout are one tty, so making the output raw again would
// save the raw settings as the ones found.
bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

StdioLine::StdioLine(int inFd, int outFd, std::unique_ptr<HangupSignal> hangup,
                     bool ownsDescriptor)
    : inFd_(inFd),
      outFd_(outFd),
      writer_(outFd),
      hangup_(std::move(hangup)),
      ownsDescriptor_(ownsDescriptor) {
  MakeRaw(inFd_);
  // The output is made raw only when the input was not a terminal, or is a different one.
  if (!savedIn_ || !SameTerminal(inFd_, outFd_)) MakeRaw(outFd_);
}

StdioLine::~StdioLine() { Close(); }

void StdioLine::MakeRaw(int fd) {
  termios found{};
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) return;
  termios raw = RawCallerSettings(found);
  if (tcsetattr(fd, TCSADRAIN, &raw) != 0) return;
  (fd == inFd_ ? savedIn_ : savedOut_) = SavedMode{fd, found};
  RememberForExit(fd, found);
}

bool StdioLine::HungUp() {
  if (!lost_ && hangup_ && hangup_->Raised()) lost_ = true;
  return lost_;
}

void StdioLine::Pump() {
  // With arrived_ full, further input waits in the kernel until Receive empties it.
  if (HungUp() || arrived_.size() >= kArrivedLimit) return;
  if (!ReadAvailable(inFd_, arrived_, kArrivedLimit - arrived_.size())) lost_ = true;
}

bool StdioLine::Receive(std::string& out) {
  std::size_t before = out.size();
  out += arrived_;
  arrived_.clear();
  // Straight into the caller's string: a transfer's bytes are not copied twice.
  if (!HungUp() && !ReadAvailable(inFd_, out, kArrivedLimit, transferMode_)) lost_ = true;
  // Bytes already gathered are reported even when the line has just gone; false comes only when
  // nothing came and the line is lost.
  return out.size() > before || !lost_;
}

bool StdioLine::Send(std::string_view bytes) {
  if (HungUp()) return false;
  if (!writer_.WriteAll(bytes, [this] { return HungUp(); }, kCallerStallMillis,
                [this] { return SendWatchGivesUp(); })) {
    lost_ = true;
  }
  return !lost_;
}

bool StdioLine::CarrierPresent() {
  Pump();
  return !lost_;
}

void StdioLine::Close() {
  if (closed_) return;
  closed_ = true;
  for (auto* saved : {&savedOut_, &savedIn_}) {
    if (!*saved) continue;
    tcsetattr((*saved)->fd, TCSADRAIN, &(*saved)->settings);
    ForgetForExit((*saved)->fd);
    saved->reset();
  }
  if (ownsDescriptor_) close(inFd_);
  hangup_.reset();
}

std::unique_ptr<LineBackend> OpenStdioLine() {
  if (!IsOpenDescriptor(STDIN_FILENO) || !IsOpenDescriptor(STDOUT_FILENO)) return nullptr;
  return std::make_unique<StdioLine>(STDIN_FILENO, STDOUT_FILENO,
                                     std::make_unique<ProcessHangupSignal>());
}

}  // namespace mm
