#pragma once
// One kind of connection to the caller (stdio, a tty device, a telnet socket, memory).
// The serial kit sits on top and gives the door its port operations.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/line/caller_terminal.h"

namespace mm {

class LineBackend {
 public:
  virtual ~LineBackend() = default;
  // Appends bytes that have already arrived to `out` without blocking.
  // Returns false once the carrier is gone (end of input, hang-up, reset).
  virtual bool Receive(std::string& out) = 0;
  // Sends every byte, blocking until handed over. Returns false when the carrier is gone.
  virtual bool Send(std::string_view bytes) = 0;
  // Whether the carrier (DCD, an open connection) is still there, without blocking.
  virtual bool CarrierPresent() = 0;
  // Descriptor to poll() for incoming bytes; -1 when there is none.
  virtual int ReadDescriptor() const = 0;
  // The board's own connection: closing it would hang the caller up, so idle
  // re-initialisation leaves it alone.
  virtual bool Inherited() const = 0;
  // A serial device (a tty), which may or may not be the terminal the door was started on.
  virtual bool IsTerminalDevice() const { return false; }
  // While a file transfer runs, bytes pass untranslated (telnet still escapes IAC).
  virtual void SetTransferMode(bool /*on*/) {}
  // Writes into `terminal` what the line has newly learned about the caller's terminal
  // (telnet window size and terminal type); leaves it alone otherwise.
  virtual void NoteTerminal(CallerTerminal& /*terminal*/) {}
  // Gives the line back as it was found. Never drops DTR.
  virtual void Close() = 0;

  // Asked while a send has waited a whole second for the caller to take anything; true
  // gives the send up as if the line had gone (the caller's time is up).
  void SetSendWatch(std::function<bool()> watch) { sendWatch_ = std::move(watch); }

 protected:
  bool SendWatchGivesUp() const { return sendWatch_ && sendWatch_(); }

 private:
  std::function<bool()> sendWatch_;
};

}  // namespace mm
