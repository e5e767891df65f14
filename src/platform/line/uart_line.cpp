/*
 * Turns a terminal descriptor into the caller's line. The constructor saves the terminal settings,
 * switches to raw mode with HUPCL cleared, and checks whether modem lines can be read. Pump moves
 * readable bytes into arrived_, Receive hands them out, and Send writes through LineWriter while
 * watching the carrier. lost_ is set once input ends, a write fails, the carrier drops or the
 * hangup is raised, and nothing clears it. Close runs only once and restores the saved settings,
 * still without HUPCL.
 */
#include "platform/line/uart_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system/fd_io.h"

namespace mm {
namespace {

// Cap on input read but not yet handed out; Pump stops reading at this size until Receive drains
// arrived_.
constexpr std::size_t kArrivedLimit = 64 * 1024;

}  // namespace

UartLine::UartLine(int fd, bool inherited, std::unique_ptr<HangupSignal> hangup)
    : fd_(fd), writer_(fd), inherited_(inherited), hangup_(std::move(hangup)) {
  int lines = 0;
  // When TIOCMGET fails, modemLines_ stays false and CarrierDetect reports the carrier as present.
  modemLines_ = ioctl(fd_, TIOCMGET, &lines) == 0;
  // Without saved settings, neither raw mode nor the restore in Close takes place.
  if (tcgetattr(fd_, &saved_) != 0) return;
  haveSaved_ = true;
  termios raw = RawCallerSettings(saved_);
  // The board still holds the caller when the door lets go: closing must not drop DTR.
  raw.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  // TCSADRAIN lets pending output go out under the old settings first.
  tcsetattr(fd_, TCSADRAIN, &raw);
}

UartLine::~UartLine() { Close(); }

bool UartLine::CarrierDetect() {
  if (closed_ || (hangup_ && hangup_->Raised())) return false;
  if (!modemLines_) return true;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
  return (lines & TIOCM_CAR) != 0;
}

void UartLine::Pump() {
  if (hangup_ && hangup_->Raised()) lost_ = true;
  if (lost_ || closed_ || arrived_.size() >= kArrivedLimit) return;
  // A false result from ReadAvailable means the input ended or the descriptor is unusable.
  if (!ReadAvailable(fd_, arrived_, kArrivedLimit - arrived_.size())) lost_ = true;
}

bool UartLine::Receive(std::string& out) {
  Pump();
  bool delivered = !arrived_.empty();
  out += arrived_;
  arrived_.clear();
  // Bytes already read are still delivered after the loss. With "bye" pending on an ended line,
  // the first call appends it and returns true, and the next returns false.
  return delivered || !lost_;
}

bool UartLine::Send(std::string_view bytes) {
  if (lost_ || closed_ || !CarrierDetect()) {
    lost_ = true;
    return false;
  }
  // Stops when the carrier drops while waiting, when no progress is made for kCallerStallMillis,
  // or when SendWatchGivesUp says so.
  if (!writer_.WriteAll(bytes, [this] { return !CarrierDetect(); }, kCallerStallMillis,
                [this] { return SendWatchGivesUp(); })) {
    lost_ = true;
  }
  return !lost_;
}

bool UartLine::CarrierPresent() {
  Pump();
  if (!lost_ && !CarrierDetect()) lost_ = true;
  return !lost_;
}

void UartLine::Close() {
  if (closed_) return;
  closed_ = true;
  if (haveSaved_) {
    termios restored = saved_;
    // saved_ may itself carry HUPCL, so it is cleared again before restoring.
    restored.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    tcsetattr(fd_, TCSADRAIN, &restored);
  }
  // An inherited descriptor is left open for its owner.
  if (!inherited_) close(fd_);
  hangup_.reset();
}

std::string UartDevicePath(const Environment& env, int port) {
  if (port < 1) return {};
  // Only a non-empty MURAL_COM<port> is used. Port 2 without it gives /dev/ttyS1.
  if (auto named = env.Get("MURAL_COM" + std::to_string(port)); named && !named->empty()) {
    return *named;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<LineBackend> OpenUartDevice(const std::string& path) {
  if (path.empty()) return nullptr;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<UartLine>(fd, false, std::make_unique<ProcessHangupSignal>());
}

}  // namespace mm
