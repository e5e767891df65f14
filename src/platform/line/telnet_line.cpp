/*
 * Wraps a socket with a TelnetDecoder. The constructor sends the opening requests, every read goes
 * through the decoder, and its negotiation replies are sent straight back. Outgoing data is
 * IAC-escaped. CarrierPresent reads ahead into arrived_, which the next Receive hands over first.
 */
#include "platform/line/telnet_line.h"

#include <unistd.h>

#include "platform/system/fd_io.h"

namespace mm {
namespace {

constexpr std::size_t kArrivedLimit = 64 * 1024;

}  // namespace

TelnetLine::TelnetLine(int fd, bool ownsSocket, std::unique_ptr<HangupSignal> hangup)
    : fd_(fd), ownsSocket_(ownsSocket), hangup_(std::move(hangup)) {
  SendRaw(decoder_.Options().Opening());
}

TelnetLine::~TelnetLine() { Close(); }

bool TelnetLine::HungUp() {
  if (!lost_ && hangup_ && hangup_->Raised()) lost_ = true;
  return lost_;
}

void TelnetLine::Pump() {
  if (HungUp() || closed_ || arrived_.size() >= kArrivedLimit) return;
  // wire_ holds only this read's raw bytes; decoded data builds up in arrived_.
  wire_.clear();
  if (!ReadAvailable(fd_, wire_, kArrivedLimit - arrived_.size())) lost_ = true;
  Decode(arrived_);
}

void TelnetLine::Decode(std::string& out) {
  decoder_.Decode(wire_, out);
  SendRaw(decoder_.TakeReplies());
}

void TelnetLine::SendRaw(std::string_view wire) {
  if (wire.empty() || HungUp() || closed_) return;
  if (!WriteAll(fd_, wire, [this] { return HungUp(); }, kCallerStallMillis,
                [this] { return SendWatchGivesUp(); })) {
    lost_ = true;
  }
}

void TelnetLine::NoteTerminal(CallerTerminal& terminal) {
  TelnetOptions& options = decoder_.Options();
  // Without new negotiation, the terminal keeps whatever the door itself has set in it.
  if (!options.TakeNews()) return;
  if (options.Rows() > 0) terminal.rows = options.Rows();
  if (options.Columns() > 0) terminal.columns = options.Columns();
  if (!options.TerminalType().empty()) terminal.type = options.TerminalType();
}

bool TelnetLine::Receive(std::string& out) {
  std::size_t before = out.size();
  out += arrived_;
  arrived_.clear();
  if (!HungUp() && !closed_) {
    wire_.clear();
    // Here out is the caller's buffer, so the read is not limited by what arrived_ held.
    if (!ReadAvailable(fd_, wire_, kArrivedLimit, transferMode_)) lost_ = true;
    Decode(out);
  }
  return out.size() > before || !lost_;
}

bool TelnetLine::Send(std::string_view bytes) {
  if (HungUp() || closed_) return false;
  SendRaw(TelnetEncode(bytes));
  return !lost_;
}

bool TelnetLine::CarrierPresent() {
  Pump();
  return !lost_;
}

void TelnetLine::Close() {
  if (closed_) return;
  closed_ = true;
  // A board's socket stays open; only the hang-up watch is released.
  if (ownsSocket_) close(fd_);
  hangup_.reset();
}

}  // namespace mm
