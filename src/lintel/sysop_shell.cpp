#include "lintel/sysop_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/interrupted_prompt.h"
#include "lintel/prompt_input.h"

namespace mm {
namespace {

constexpr const char* kDefaultShell = "/bin/sh";

// The child's standard streams all go to the sysop's terminal; a terminal device is opened
// again for reading and writing since the door may hold it for reading only. Only
// async-signal-safe calls between fork and exec.
[[noreturn]] void ExecShellChild(const char* shellPath, int terminalFd, const char* device) {
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  int streamFd = terminalFd;
  if (device[0] != '\0') {
    int opened = open(device, O_RDWR | O_NOCTTY);
    if (opened >= 0) streamFd = opened;
  }
  if (streamFd >= 0) {
    for (int target = 0; target <= 2; ++target) {
      if (streamFd != target) dup2(streamFd, target);
    }
    if (streamFd > 2) close(streamFd);
  }
  execl(shellPath, shellPath, static_cast<char*>(nullptr));
  _exit(127);
}

// An interactive shell may have taken the terminal's foreground for its own jobs.
void TakeTerminalBack(int terminalFd) {
  if (terminalFd < 0 || !isatty(terminalFd)) return;
  if (tcgetsid(terminalFd) != getsid(0)) return;
  if (tcgetpgrp(terminalFd) == getpgrp()) return;
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &ignore, &previous);
  tcsetpgrp(terminalFd, getpgrp());
  sigaction(SIGTTOU, &previous, nullptr);
}

std::string ShellPath(const Door& door) {
  std::optional<std::string> shell = door.env.Get("SHELL");
  return shell && !shell->empty() ? *shell : kDefaultShell;
}

void ClearLocalScreen(Door& door) {
  LocalScreen& screen = door.console.Screen();
  screen.SetWindow(1, LocalScreen::kRows);
  screen.ClearWindow(0x07);
  door.console.Refresh();
}

}  // namespace

int RunShellOn(const char* shellPath, int terminalFd) {
  // As system() does: keys meant for the shell must not end the door.
  struct sigaction ignore = {};
  struct sigaction oldInt = {};
  struct sigaction oldQuit = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  std::array<char, 256> device{};
  if (terminalFd < 0 || ttyname_r(terminalFd, device.data(), device.size()) != 0) device[0] = '\0';
  int status = -1;
  pid_t child = fork();
  if (child == 0) ExecShellChild(shellPath, terminalFd, device.data());
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    TakeTerminalBack(terminalFd);
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

void SysopShell(Door& door) {
  LocalTerminal* terminal = door.console.Terminal();
  if (terminal == nullptr) return;
  auto& state = door.state;

  const InterruptedPrompt kept = SaveInterruptedPrompt(door);

  NewLines(door, 1);
  ColourPrint(door, "Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  NewLines(door, 1);

  ClearLocalScreen(door);
  terminal->Release();
  RunShellOn(ShellPath(door).c_str(), terminal->KeyDescriptor());
  terminal->Reacquire();
  ClearLocalScreen(door);

  state.LastKeySecond = SecondsOfDay(door.clock.Now());
  ClearScreen(door, 0);
  NewLines(door, 2);
  ColourPrint(door, "I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  PressEnter(door);

  ResumeInterruptedPrompt(door, kept);
}

}  // namespace mm
