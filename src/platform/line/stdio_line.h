#pragma once
// The caller on standard input and output, as a board hands over a FOSSIL-style line:
// a pipe, a pty or a socket. A terminal is put in raw mode for the call.
#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/system/fd_io.h"
#include "platform/system/hangup_signal.h"
#include "platform/line/line_backend.h"

namespace mm {

class StdioLine final : public LineBackend {
 public:
  // Reads `inFd` and writes `outFd` (0 and 1 for a real call); neither is closed, unless
  // `ownsDescriptor` (one socket the door connected itself, closed at Close).
  StdioLine(int inFd, int outFd, std::unique_ptr<HangupSignal> hangup,
            bool ownsDescriptor = false);
  ~StdioLine() override;
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  bool Receive(std::string& out) override;
  bool Send(std::string_view bytes) override;
  bool CarrierPresent() override;
  int ReadDescriptor() const override { return inFd_; }
  bool Inherited() const override { return true; }
  void SetTransferMode(bool on) override { transferMode_ = on; }
  void Close() override;

 private:
  struct SavedMode {
    int fd;
    termios settings;
  };
  void MakeRaw(int fd);
  void Pump();
  bool HungUp();

  int inFd_;
  int outFd_;
  LineWriter writer_;
  std::unique_ptr<HangupSignal> hangup_;
  bool ownsDescriptor_;
  std::optional<SavedMode> savedIn_, savedOut_;
  std::string arrived_;
  bool lost_ = false;
  bool closed_ = false;
  bool transferMode_ = false;
};

// Standard input/output with the process's hang-up signals watched; null when either is not
// open.
std::unique_ptr<LineBackend> OpenStdioLine();

}  // namespace mm
