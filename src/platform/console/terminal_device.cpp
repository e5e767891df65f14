/*
 * Opens the sysop's real terminal, puts it into raw mode and draws the local screen on it through
 * TerminalRenderer. The terminal is either the device named by MURAL_CONSOLE, or the door's own
 * stdin when that is a tty and not the caller's line. While a terminal is acquired, its original
 * modes sit in a process-wide table, so exit, a fault or an ending signal can give them back.
 * Release and Reacquire hand the terminal back and take it again, keeping that table in step.
 */
#include "platform/console/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "platform/system/signal_default.h"
#include "platform/console/terminal_renderer.h"

namespace mm {
namespace {

// What a signal handler needs to give a terminal its modes back. Signal handlers can reach
// nothing else, so this one table is process-wide; it only ever holds open terminals.
struct SavedModes {
  int fd = -1;
  termios modes{};
  volatile sig_atomic_t active = 0;
};
// When all four slots are active, Remember returns -1 and that terminal stays out of the table.
constexpr int kMaxTerminals = 4;
std::array<SavedModes, kMaxTerminals> savedModes;

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> kFaultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = 65;
// Indexed by signal number; holds the action that was in place before ours.
std::array<struct sigaction, kSignalCount> previousActions{};

void RestoreAllTerminals() {
  const std::string_view handBack = TerminalRenderer::HandBackBytes();
  for (SavedModes& saved : savedModes) {
    if (!saved.active) continue;
    // Cleared before restoring, so a signal during the restore, or the exit hook after a handler,
    // does not restore the same terminal twice.
    saved.active = 0;
    tcsetattr(saved.fd, TCSANOW, &saved.modes);
    ssize_t ignored = write(saved.fd, handBack.data(), handBack.size());
    (void)ignored;
  }
}

bool IsFault(int signal) {
  for (int fault : kFaultSignals) {
    if (fault == signal) return true;
  }
  return false;
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = previousActions[signal];
  const bool withInfo = (previous.sa_flags & SA_SIGINFO) != 0;
  const bool ignored = !withInfo && previous.sa_handler == SIG_IGN;
  const bool handled =
      withInfo ? previous.sa_sigaction != nullptr : (previous.sa_handler != SIG_DFL && !ignored);
  // An ending signal that was being ignored stays ignored: nothing is restored and the door goes
  // on.
  if (!IsFault(signal) && ignored) return;
  // A handler installed before ours decides about an ending signal (the door may end in
  // order); a fault ends the program whatever it does, so the modes go back first.
  if (IsFault(signal) || !handled) RestoreAllTerminals();
  if (handled) {
    if (withInfo) {
      previous.sa_sigaction(signal, info, context);
    } else {
      previous.sa_handler(signal);
    }
    return;
  }
  // With no earlier handler, the modes are already back and the signal ends the process as it
  // would have without this handler.
  RaiseWithDefaultAction(signal);
}

void InstallRestorers() {
  static std::once_flag once;
  // Installing more than once would record OnFatalSignal as its own previous action, so it is done
  // once however many terminals are opened.
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal : kEndingSignals) sigaction(signal, &action, &previousActions[signal]);
    for (int signal : kFaultSignals) sigaction(signal, &action, &previousActions[signal]);
    // The exit hook restores the modes on an ordinary exit.
    std::atexit(RestoreAllTerminals);
  });
}

int Remember(int fd, const termios& modes) {
  for (int slot = 0; slot < kMaxTerminals; ++slot) {
    if (savedModes[slot].active) continue;
    savedModes[slot].fd = fd;
    savedModes[slot].modes = modes;
    savedModes[slot].active = 1;
    return slot;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) savedModes[slot].active = 0;
}

termios RawModes(termios modes) {
  // Keys reach the door as typed: no echo, no line editing, no signals from Ctrl-C or
  // Ctrl-Z, no flow control; output goes out untouched (the renderer sends CR LF itself).
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  // With VMIN and VTIME at 0, read returns at once with whatever is waiting, so ReadBytes never
  // blocks.
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

class TtyTerminal final : public LocalTerminal {
 public:
  TtyTerminal(int inFd, int outFd, bool ownsFds, const termios& original)
      : inFd_(inFd), outFd_(outFd), ownsFds_(ownsFds), original_(original) {
    Reacquire();
  }
  ~TtyTerminal() override {
    Release();
    // Only inFd_ is closed, because an owned device uses one descriptor for both input and output.
    if (ownsFds_) close(inFd_);
  }

  void Render(LocalScreen& screen) override {
    if (acquired_) WriteAll(renderer_.Render(screen));
  }
  void Bell() override {
    if (acquired_) WriteAll("\a");
  }
  std::string ReadBytes() override {
    std::string bytes;
    for (;;) {
      pollfd poll_fd{inFd_, POLLIN, 0};
      // The zero timeout means the loop only takes bytes that are already waiting.
      if (poll(&poll_fd, 1, 0) <= 0 || !(poll_fd.revents & POLLIN)) break;
      char buffer[256];
      const ssize_t n = read(inFd_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
      // A short read means the input is drained; a full buffer loops to check for more.
      if (static_cast<size_t>(n) < sizeof buffer) break;
    }
    return bytes;
  }
  int KeyDescriptor() const override { return inFd_; }

  void Release() override {
    if (!acquired_) return;
    WriteAll(TerminalRenderer::HandBackBytes());
    Forget(slot_);
    slot_ = -1;
    // TCSADRAIN lets the hand-back bytes go out before the modes change back.
    tcsetattr(inFd_, TCSADRAIN, &original_);
    acquired_ = false;
  }
  void Reacquire() override {
    if (acquired_) return;
    const termios raw = RawModes(original_);
    // The original modes are stored, and before the switch to raw, so a signal just after
    // tcsetattr still finds them.
    slot_ = Remember(inFd_, original_);
    tcsetattr(inFd_, TCSANOW, &raw);
    acquired_ = true;
    // The terminal's contents may have changed while it was released, so the renderer is told to
    // draw it afresh.
    renderer_.Invalidate();
    WriteAll(TerminalRenderer::TakeOverBytes());
  }

 private:
  // A terminal that has gone away only stops the local display, never the call.
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty() && !broken_) {
      const ssize_t n = write(outFd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd poll_fd{outFd_, POLLOUT, 0};
        // If a non-blocking descriptor takes nothing more within a second, the display counts as
        // broken and every later write is skipped.
        if (poll(&poll_fd, 1, 1000) <= 0) broken_ = true;
      } else {
        broken_ = true;
      }
    }
  }

  int inFd_;
  int outFd_;
  bool ownsFds_;
  termios original_;
  TerminalRenderer renderer_;
  int slot_ = -1;
  bool acquired_ = false;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<LocalTerminal> OpenLocalTerminal(const Environment& env, bool stdinIsCallerLine) {
  int inFd = -1;
  int outFd = -1;
  bool owns = false;
  const auto console = env.Get("MURAL_CONSOLE");
  if (console && !console->empty()) {
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_CLOEXEC keeps it out
    // of child processes.
    inFd = open(console->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (inFd < 0) return nullptr;
    outFd = inFd;
    owns = true;
  } else if (!stdinIsCallerLine && isatty(STDIN_FILENO)) {
    inFd = STDIN_FILENO;
    // Output goes to stdout when that is a tty too; otherwise it goes back to stdin's terminal.
    outFd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
  } else {
    return nullptr;
  }
  termios original{};
  // A MURAL_CONSOLE path that is not a terminal, or whose modes cannot be read, leaves the door
  // headless.
  if (!isatty(inFd) || tcgetattr(inFd, &original) != 0) {
    if (owns) close(inFd);
    return nullptr;
  }
  InstallRestorers();
  return std::make_unique<TtyTerminal>(inFd, outFd, owns, original);
}

}  // namespace mm
