#include "lintel/sysop_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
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

// How the shell can get job control on the sysop's terminal.
enum class Control {
  kDoorsTerminal,  // the door's own controlling terminal: the shell's group is put in front
  kFreeTerminal,   // a terminal of no session: the shell gets a session with it of its own
  kNone,           // another session's terminal, or none: the shell runs as it is
};

Control ControlFor(int terminalFd) {
  if (terminalFd < 0 || !isatty(terminalFd)) return Control::kNone;
  pid_t session = tcgetsid(terminalFd);
  if (session >= 0) return session == getsid(0) ? Control::kDoorsTerminal : Control::kNone;
  return errno == ENOTTY ? Control::kFreeTerminal : Control::kNone;
}

// Makes the calling process's group the terminal's foreground group. A process outside the
// foreground would be stopped by SIGTTOU for asking, so it is blocked meanwhile.
void TakeForeground(int terminalFd) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  tcsetpgrp(terminalFd, getpgrp());
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The shell's standard streams all go to the sysop's terminal (`streamFd`), in a process
// group of its own in front of the terminal. Only async-signal-safe calls from here on.
[[noreturn]] void ExecShell(const char* shellPath, int streamFd, bool jobControl) {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) signal(sig, SIG_DFL);
  if (jobControl) {
    setpgid(0, 0);
    TakeForeground(streamFd);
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

// A terminal device is opened again for reading and writing since the door may hold it for
// reading only. On a terminal of no session, this process becomes the leader of a new one
// with the terminal as its controlling terminal, runs the shell as its child and, when the
// shell ends, lets the terminal go without hanging it up (as the leader's exit would).
[[noreturn]] void RunShellChild(const char* shellPath, int terminalFd, const char* device,
                                Control control) {
  if (control == Control::kFreeTerminal) setsid();
  int streamFd = terminalFd;
  if (device[0] != '\0') {
    int opened = open(device, O_RDWR | O_NOCTTY);
    if (opened >= 0) streamFd = opened;
  }
  if (control != Control::kFreeTerminal || ioctl(streamFd, TIOCSCTTY, 0) != 0) {
    ExecShell(shellPath, streamFd, control == Control::kDoorsTerminal);
  }
  for (int sig : {SIGINT, SIGQUIT, SIGHUP}) signal(sig, SIG_IGN);
  pid_t shell = fork();
  if (shell == 0) ExecShell(shellPath, streamFd, true);
  int status = 0;
  while (shell > 0 && waitpid(shell, &status, 0) < 0 && errno == EINTR) {
  }
  ioctl(streamFd, TIOCNOTTY);
  if (shell < 0) _exit(127);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// An interactive shell may have taken the terminal's foreground for its own jobs.
void TakeTerminalBack(int terminalFd) {
  if (terminalFd < 0 || !isatty(terminalFd)) return;
  if (tcgetsid(terminalFd) != getsid(0)) return;
  if (tcgetpgrp(terminalFd) == getpgrp()) return;
  TakeForeground(terminalFd);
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
  Control control = ControlFor(terminalFd);
  int status = -1;
  pid_t child = fork();
  if (child == 0) RunShellChild(shellPath, terminalFd, device.data(), control);
  if (child > 0) {
    // Also from this side, so the group exists whichever process runs first.
    if (control == Control::kDoorsTerminal) setpgid(child, child);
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
