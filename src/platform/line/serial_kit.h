#pragma once
// The door's port operations over whichever backend carries the caller.
// Carrier loss seen while sending or while asked for waiting bytes raises the
// carrier-loss event once; the handler normally ends the call and never returns.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line/caller_charset.h"
#include "platform/line/caller_terminal.h"
#include "platform/line/clear_home.h"
#include "platform/line/line_backend.h"

namespace mm {

inline constexpr int16_t kFossilAnswer = 6484;  // what a FOSSIL driver answers on init

class SerialKit {
 public:
  // Builds the backend for a port: (port number, FOSSIL flag) -> backend, or null when
  // the port cannot be opened.
  using BackendFactory = std::function<std::unique_ptr<LineBackend>(int port, bool fossil)>;

  SerialKit() = default;
  explicit SerialKit(BackendFactory factory) : factory_(std::move(factory)) {}
  void SetFactory(BackendFactory factory) { factory_ = std::move(factory); }

  // Opens the port. In FOSSIL mode `status` receives kFossilAnswer when the line is there.
  // speed 0 leaves the line settings as the board made them.
  void PortOpen(int port, int16_t& status, int dataFormat, int parity, int32_t speed, int flow,
                int fossil);
  void PortClose();
  bool IsOpen() const { return backend_ != nullptr; }
  void PurgeInput();
  // Nonzero when a received byte waits; raises the carrier-loss event when the carrier is down.
  int CharWaiting();
  // The next received byte, or 0 when none waits. Never blocks.
  int ReadChar();
  // Sends the bytes in order; nothing when no port is open; raises the event on carrier loss.
  void SendString(std::string_view bytes);
  // Nonzero when the port is open and the carrier is gone.
  int CarrierDropped();

  void BindCarrierLost(std::function<void()> handler) { handler_ = std::move(handler); }
  // Asked while a send waits on a caller who takes nothing; true counts as carrier loss.
  // Kept for every later opening of the port.
  void SetSendWatch(std::function<bool()> watch);
  void EnableCarrierEvent(bool on) { eventEnabled_ = on; }
  bool CarrierEventEnabled() const { return eventEnabled_; }

  // What the caller's terminal speaks; the door's bytes are translated on the way.
  CallerCharset& Charset() { return charset_; }
  // What the caller's terminal can do, as far as the door has learned it; what the line
  // itself has learned (telnet window size, terminal type) is taken in first.
  CallerTerminal& Terminal();

  // Descriptor for poll(); -1 when none.
  int WaitDescriptor() const;
  // Whether the open line is the board's own connection (never closed while idle).
  bool LineInherited() const { return backend_ && backend_->Inherited(); }
  // For the transfer relay: the open backend and the bytes already received but not read.
  LineBackend* Backend() { return backend_.get(); }
  std::string TakePendingInput();

 private:
  void RaiseCarrierLost();
  bool Fill();
  std::size_t Waiting() const { return pending_.size() - taken_; }
  void ClearPending() {
    pending_.clear();
    taken_ = 0;
  }

  BackendFactory factory_;
  std::unique_ptr<LineBackend> backend_;
  std::string pending_;
  // Bytes at the front of pending_ already read: a flood is read a byte at a time, and
  // erasing each from the front would cost the whole buffer per byte.
  std::size_t taken_ = 0;
  CallerCharset charset_;
  CallerTerminal terminal_;
  ClearHome clearHome_;
  std::function<void()> handler_;
  std::function<bool()> sendWatch_;
  bool eventEnabled_ = false;
  bool delivered_ = false;  // the event has run for this opening of the port
  bool lost_ = false;
};

}  // namespace mm
