#include "platform/line/telnet_line.h"

#include <unistd.h>

#include "platform/system/fd_io.h"

namespace mm {
namespace {

constexpr std::size_t kArrivedLimit = 64 * 1024;

}  // namespace

TelnetLine::TelnetLine(int fd, bool ownsSocket, std::unique_ptr<HangupSignal> hangup)
    : fd_(fd), ownsSocket_(ownsSocket), hangup_(std::move(hangup)) {}

TelnetLine::~TelnetLine() { Close(); }

bool TelnetLine::HungUp() {
  if (!lost_ && hangup_ && hangup_->Raised()) lost_ = true;
  return lost_;
}

void TelnetLine::Pump() {
  if (HungUp() || closed_ || arrived_.size() >= kArrivedLimit) return;
  wire_.clear();
  if (!ReadAvailable(fd_, wire_, kArrivedLimit - arrived_.size())) lost_ = true;
  decoder_.Decode(wire_, arrived_);
}

bool TelnetLine::Receive(std::string& out) {
  std::size_t before = out.size();
  out += arrived_;
  arrived_.clear();
  if (!HungUp() && !closed_) {
    wire_.clear();
    if (!ReadAvailable(fd_, wire_, kArrivedLimit, transferMode_)) lost_ = true;
    decoder_.Decode(wire_, out);
  }
  return out.size() > before || !lost_;
}

bool TelnetLine::Send(std::string_view bytes) {
  if (HungUp() || closed_) return false;
  if (!WriteAll(fd_, TelnetEncode(bytes), [this] { return HungUp(); }, kCallerStallMillis,
                [this] { return SendWatchGivesUp(); })) {
    lost_ = true;
  }
  return !lost_;
}

bool TelnetLine::CarrierPresent() {
  Pump();
  return !lost_;
}

void TelnetLine::Close() {
  if (closed_) return;
  closed_ = true;
  if (ownsSocket_) close(fd_);
  hangup_.reset();
}

}  // namespace mm
