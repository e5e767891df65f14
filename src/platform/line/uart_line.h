#pragma once
// The caller on a serial terminal device: a COM port opened by name, or a serial line the
// board hands over as a descriptor.
#include <termios.h>

#include <memory>
#include <string>

#include "platform/system/environment.h"
#include "platform/system/fd_io.h"
#include "platform/system/hangup_signal.h"
#include "platform/line/line_backend.h"

namespace mm {

class UartLine final : public LineBackend {
 public:
  // Takes over `fd` (a terminal): raw mode, speed as found, HUPCL cleared. An inherited
  // descriptor stays open at Close; one opened by name is closed. `hangup`, when given,
  // drops the carrier once raised.
  UartLine(int fd, bool inherited, std::unique_ptr<HangupSignal> hangup = nullptr);
  ~UartLine() override;
  UartLine(const UartLine&) = delete;
  UartLine& operator=(const UartLine&) = delete;

  bool Receive(std::string& out) override;
  bool Send(std::string_view bytes) override;
  bool CarrierPresent() override;
  int ReadDescriptor() const override { return fd_; }
  bool IsTerminalDevice() const override { return true; }
  bool Inherited() const override { return inherited_; }
  void Close() override;

 private:
  void Pump();
  bool CarrierDetect();

  int fd_;
  LineWriter writer_;
  bool inherited_;
  std::unique_ptr<HangupSignal> hangup_;
  bool modemLines_ = false;
  bool haveSaved_ = false;
  termios saved_{};
  std::string arrived_;
  bool lost_ = false;
  bool closed_ = false;
};

// The device of COM port `port`: MURAL_COM<port>, else /dev/ttyS<port-1>. Empty for a port
// below 1.
std::string UartDevicePath(const Environment& env, int port);

// Opens a terminal device as the caller's line without making it the controlling terminal.
// Null when it cannot be opened or is not a terminal.
std::unique_ptr<LineBackend> OpenUartDevice(const std::string& path);

}  // namespace mm
