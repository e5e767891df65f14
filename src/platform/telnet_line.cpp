/*
 * Carries bytes over a telnet socket: Pump reads what is waiting, no more than the room left under
 * a 64 KiB cap on undelivered bytes, decodes it, and Receive hands it over. A failed read or write
 * marks the line lost, and after that nothing more is read or sent.
 */
#include "platform/telnet_line.h"

#include <unistd.h>

#include "platform/fd_io.h"

namespace mm {
namespace {

constexpr std::size_t kArrivedLimit = 64 * 1024;

}  // namespace

TelnetLine::TelnetLine(int fd, bool ownsSocket) : fd_(fd), ownsSocket_(ownsSocket) {}

TelnetLine::~TelnetLine() { Close(); }

void TelnetLine::Pump() {
  if (lost_ || closed_ || arrived_.size() >= kArrivedLimit) return;
  wire_.clear();
  if (!ReadAvailable(fd_, wire_, kArrivedLimit - arrived_.size())) lost_ = true;
  decoder_.Decode(wire_, arrived_);
}

bool TelnetLine::Receive(std::string& out) {
  Pump();
  bool delivered = !arrived_.empty();
  out += arrived_;
  arrived_.clear();
  // A loss is reported only once the bytes decoded before it have been handed over.
  return delivered || !lost_;
}

bool TelnetLine::Send(std::string_view bytes) {
  if (lost_ || closed_) return false;
  if (!WriteAll(fd_, TelnetEncode(bytes), {})) lost_ = true;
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
}

}  // namespace mm
