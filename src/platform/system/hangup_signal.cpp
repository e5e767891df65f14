/*
 * Installs one handler for SIGHUP, SIGTERM, SIGINT and SIGQUIT that sets a process-wide flag, and
 * ignores SIGPIPE while the object lives. The constructor saves each previous disposition twice:
 * in the object, for the destructor to restore, and in a file-level array. A handler receives no
 * object, so the array is the only way it can reach those dispositions. Raised() reads the flag,
 * and constructing the object clears it.
 */
#include "platform/system/hangup_signal.h"

#include <csignal>

#include "platform/system/signal_default.h"

namespace mm {
namespace {

constexpr std::array<int, 4> kHangupSignals = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

volatile std::sig_atomic_t hangupSeen = 0;
// What each signal did before; a signal typed on a terminal is handed on to it.
std::array<struct sigaction, kHangupSignals.size()> handedOn{};

// An si_code of SI_KERNEL is taken as the terminal having produced the signal. A kill() from
// another process carries SI_USER, so that counts as a hang-up.
bool TypedOnATerminal(int signal, const siginfo_t* info) {
  return (signal == SIGINT || signal == SIGQUIT) && info != nullptr && info->si_code == SI_KERNEL;
}

// Passes the signal to whatever was set before. A siginfo or plain handler is called, an ignored
// signal is dropped, and a default one is raised again with the default action.
void HandOn(std::size_t slot, int signal, siginfo_t* info, void* context) {
  const struct sigaction& before = handedOn[slot];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler == SIG_IGN) return;
  if (before.sa_handler != SIG_DFL) {
    before.sa_handler(signal);
    return;
  }
  RaiseWithDefaultAction(signal);
}

extern "C" void NoteHangup(int signal, siginfo_t* info, void* context) {
  for (std::size_t slot = 0; slot < kHangupSignals.size(); ++slot) {
    // Only a typed SIGINT or SIGQUIT is handed on; every other delivery falls through to setting
    // the flag.
    if (kHangupSignals[slot] != signal) continue;
    if (TypedOnATerminal(signal, info)) {
      HandOn(slot, signal, info, context);
      return;
    }
  }
  hangupSeen = 1;
}

}  // namespace

ProcessHangupSignal::ProcessHangupSignal() {
  hangupSeen = 0;
  struct sigaction onHangup {};
  onHangup.sa_sigaction = NoteHangup;
  sigemptyset(&onHangup.sa_mask);
  // SA_RESTART has interrupted calls restarted instead of failing with EINTR; SA_SIGINFO supplies
  // the si_code that TypedOnATerminal checks.
  onHangup.sa_flags = SA_RESTART | SA_SIGINFO;
  for (std::size_t slot = 0; slot < kHangupSignals.size(); ++slot) {
    sigaction(kHangupSignals[slot], &onHangup, &previous_[slot]);
    // The handler reaches the previous disposition only through this file-level copy.
    handedOn[slot] = previous_[slot];
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // With SIGPIPE ignored, a write to a closed pipe or socket fails with EPIPE instead of ending
  // the process.
  sigaction(SIGPIPE, &ignore, &previousPipe_);
}

ProcessHangupSignal::~ProcessHangupSignal() {
  for (std::size_t slot = 0; slot < kHangupSignals.size(); ++slot) {
    sigaction(kHangupSignals[slot], &previous_[slot], nullptr);
  }
  sigaction(SIGPIPE, &previousPipe_, nullptr);
}

bool ProcessHangupSignal::Raised() const { return hangupSeen != 0; }

}  // namespace mm
