#include "platform/line/serial_kit.h"

namespace mm {
namespace {

// Input beyond this stays in the kernel (and so with the sender) until the door reads it.
constexpr std::size_t kPendingLimit = 4096;
// Upper bound on what one purge throws away, so a flooding caller cannot hold the door.
constexpr int kPurgeRounds = 16;

}  // namespace

void SerialKit::PortOpen(int port, int16_t& status, int /*dataFormat*/, int /*parity*/,
                         int32_t /*speed*/, int /*flow*/, int fossil) {
  PortClose();
  lost_ = false;
  delivered_ = false;
  if (factory_) backend_ = factory_(port, fossil != 0);
  if (backend_) backend_->SetSendWatch(sendWatch_);
  if (fossil != 0) status = backend_ ? kFossilAnswer : 0;
}

void SerialKit::PortClose() {
  if (backend_) backend_->Close();
  backend_.reset();
  ClearPending();
}

bool SerialKit::Fill() {
  if (!backend_) return true;
  if (lost_) return false;
  if (Waiting() >= kPendingLimit) return true;
  if (taken_ == pending_.size()) {
    ClearPending();
  } else if (taken_ >= kPendingLimit) {
    pending_.erase(0, taken_);
    taken_ = 0;
  }
  if (!backend_->Receive(pending_)) lost_ = true;
  backend_->NoteTerminal(terminal_);
  return !lost_;
}

CallerTerminal& SerialKit::Terminal() {
  if (backend_) backend_->NoteTerminal(terminal_);
  return terminal_;
}

void SerialKit::PurgeInput() {
  for (int round = 0; round < kPurgeRounds; ++round) {
    ClearPending();
    if (!Fill() || pending_.empty()) break;
  }
  ClearPending();
  charset_.TakeCarry();
}

int SerialKit::CharWaiting() {
  if (!backend_) return 0;
  bool alive = Fill();
  if (alive && Waiting() == 0) {
    // Looking at the carrier may take in bytes that have just arrived; the door would
    // otherwise sleep on a descriptor that has already been drained.
    bool carrier = backend_->CarrierPresent();
    alive = Fill() && carrier;
  }
  if (Waiting() != 0) return 1;
  if (!alive) {
    lost_ = true;
    RaiseCarrierLost();
  }
  return 0;
}

int SerialKit::ReadChar() {
  if (!backend_) return 0;
  if (Waiting() == 0) Fill();
  std::string_view rest = std::string_view(pending_).substr(taken_);
  const std::optional<uint8_t> typed = charset_.TakeTyped(rest);
  taken_ = pending_.size() - rest.size();
  return typed.value_or(0);
}

void SerialKit::SendString(std::string_view bytes) {
  if (!backend_ || bytes.empty()) return;
  std::string out;
  charset_.Encode(bytes, out);
  clearHome_.Apply(out);
  if (lost_ || !backend_->Send(out)) {
    lost_ = true;
    RaiseCarrierLost();
  }
}

int SerialKit::CarrierDropped() {
  if (!backend_) return 0;
  if (!lost_ && !backend_->CarrierPresent()) lost_ = true;
  return lost_ ? 1 : 0;
}

void SerialKit::SetSendWatch(std::function<bool()> watch) {
  sendWatch_ = std::move(watch);
  if (backend_) backend_->SetSendWatch(sendWatch_);
}

int SerialKit::WaitDescriptor() const { return backend_ ? backend_->ReadDescriptor() : -1; }

std::string SerialKit::TakePendingInput() {
  std::string out = charset_.TakeCarry();
  out += std::string_view(pending_).substr(taken_);
  ClearPending();
  return out;
}

void SerialKit::RaiseCarrierLost() {
  // Once per opening: the handler's own output to the gone caller fails again.
  if (!eventEnabled_ || delivered_ || !handler_) return;
  delivered_ = true;
  handler_();
}

}  // namespace mm
