#pragma once
// For a signal handler that has done its part: the signal's default action runs as if no
// handler had been there (usually ending the process with that signal).
#include <signal.h>

namespace mm {

inline void RaiseWithDefaultAction(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace mm
