/*
 * Reads one line typed by the sysop, either as plain input from a script or at a terminal with
 * echo turned off. While echo is off, the saved terminal modes and the file descriptor sit in
 * globals, so a signal handler can restore them before the process dies. The handlers for SIGINT,
 * SIGTERM and SIGHUP are installed only for the time of that one read and then put back.
 */
#include "mural/admin/password_entry.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/system/text_file.h"

namespace mm {
namespace {

// The terminal's modes while echo is off, so an interrupt still gives them back.
struct termios gSavedModes;
int gTerminalFd = -1;

// The handler puts the terminal's modes back and then re-raises the signal with its default
// action, so the process still ends as if the signal had never been caught.
void RestoreAndReraise(int signal) {
  if (gTerminalFd >= 0) ::tcsetattr(gTerminalFd, TCSANOW, &gSavedModes);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    // Input is read one byte at a time, so nothing past the newline is taken from the descriptor,
    // and a later read of the same input starts at the next line.
    ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    // End of input or a read error returns whatever was typed so far. An empty input gives "".
    if (got <= 0 || c == '\n') break;
    line += c;
  }
  // A trailing carriage return is dropped, so lines ending in CRLF give the same text as lines
  // ending in LF.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadSysopPassword(int fd, int promptFd) {
  if (!::isatty(fd)) return ReadLine(fd);
  return AskAtTerminal(fd, promptFd, "Password: ", false);
}

std::string AskAtTerminal(int fd, int promptFd, std::string_view prompt, bool echo) {
  // When echo is wanted, or the modes cannot be read, the prompt is shown and the line read with
  // no change to the terminal.
  if (echo || ::tcgetattr(fd, &gSavedModes) != 0) {
    WriteFully(promptFd, prompt);
    return ReadLine(fd);
  }
  gTerminalFd = fd;
  struct sigaction restore {}, oldInt {}, oldTerm {}, oldHup {};
  restore.sa_handler = RestoreAndReraise;
  ::sigaction(SIGINT, &restore, &oldInt);
  ::sigaction(SIGTERM, &restore, &oldTerm);
  ::sigaction(SIGHUP, &restore, &oldHup);
  struct termios quiet = gSavedModes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // ECHONL still echoes the Enter key, so the output that follows starts on a new line.
  quiet.c_lflag |= ECHONL;
  // Echo goes off before the prompt shows, so nothing typed after it is echoed or lost.
  ::tcsetattr(fd, TCSAFLUSH, &quiet);
  WriteFully(promptFd, prompt);
  std::string line = ReadLine(fd);
  ::tcsetattr(fd, TCSANOW, &gSavedModes);
  gTerminalFd = -1;
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGTERM, &oldTerm, nullptr);
  ::sigaction(SIGHUP, &oldHup, nullptr);
  return line;
}

}  // namespace mm
