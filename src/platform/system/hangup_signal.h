#pragma once
// The signals that end a call as a hang-up does: the board's SIGHUP, a board or service
// manager's SIGTERM, and SIGINT or SIGQUIT sent by another process. They are caught into a
// flag the caller line reads as a lost carrier, so the door still writes the drop file
// back, removes its private folders and restores the terminals. SIGINT and SIGQUIT typed
// on a terminal go where they went before.
#include <signal.h>

#include <array>

namespace mm {

// Whether the call has been hung up from outside.
class HangupSignal {
 public:
  virtual ~HangupSignal() = default;
  virtual bool Raised() const = 0;
};

// The process's ending signals caught into the flag, and SIGPIPE ignored so a closed line
// shows as EPIPE. One at a time; the previous dispositions come back when it is destroyed.
class ProcessHangupSignal final : public HangupSignal {
 public:
  ProcessHangupSignal();
  ~ProcessHangupSignal() override;
  ProcessHangupSignal(const ProcessHangupSignal&) = delete;
  ProcessHangupSignal& operator=(const ProcessHangupSignal&) = delete;
  bool Raised() const override;

 private:
  std::array<struct sigaction, 4> previous_{};
  struct sigaction previousPipe_ {};
};

}  // namespace mm
