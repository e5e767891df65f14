// muralmaker: the gallery door, started by the board with the configuration file's path.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "call/door.h"
#include "lintel/error_trap.h"
#include "lintel/startup_failure.h"
#include "mural/door_settings.h"
#include "mural/main_menu.h"
#include "platform/console/terminal_device.h"
#include "platform/line/caller_line.h"
#include "platform/system/door_error.h"

namespace {

constexpr const char* kUsage =
    "MURALMAKER v1.7 - a shared ANSI picture gallery door\n"
    "\n"
    "Usage: muralmaker CONFIG-FILE [/FD] [/N] [%IRQ%] [LOCAL]\n"
    "       muralmaker LOCAL              run at the console without a caller\n"
    "       muralmaker --help             this text\n"
    "       muralmaker --version          the version\n"
    "\n"
    "  CONFIG-FILE  the door's configuration file\n"
    "  /FD          the caller's line is the board's connection on standard input/output\n"
    "  /N           IRQ number of the serial port (one or two digits)\n"
    "  LOCAL        no drop file, no port, nothing written back\n"
    "\n"
    "Configuration file lines:\n"
    "  1  drop-file path (may hold %PCBDRIVE%, %PCBDIR%, %PCBNODE%, %WCNODEID%)\n"
    "  2  board name\n"
    "  3  sysop's first name\n"
    "  4  sysop's last name\n"
    "  5  GTUSER.BBS only: serial port number\n"
    "  6  GTUSER.BBS only: node number\n"
    "\n"
    "Environment:\n"
    "  PCBDRIVE, PCBDIR, PCBNODE, WCNODEID  tokens of the drop-file path\n"
    "  IRQ                 the IRQ number for %IRQ%\n"
    "  PCBDAT              PCBOARD.DAT, for PCBOARD.SYS and USERS.SYS\n"
    "  MURAL_COM<N>        device of serial port N (default /dev/ttyS<N-1>)\n"
    "  MURAL_CONSOLE       terminal for the sysop's local screen\n"
    "  MURAL_CONNECT       host:port to reach the caller there instead, as a plain byte\n"
    "                      stream (telnet://host:port: the peer speaks telnet)\n"
    "  MURAL_UPLOAD_LIMIT  largest upload kept, in bytes (default 1048576)\n"
    "  MURAL_REVIEW        1: uploads wait for the sysop (muralmaker-gallery approve)\n"
    "  MURAL_CALLER_CHARSET  the caller's character set: auto (default), cp437 or utf8\n"
    "  MURAL_ANIMATION_BPS line speed animations play at (default the call's; 0 at once)\n"
    "  MURAL_GALLERY       the gallery folder (default: the current directory)\n"
    "  SHELL               the sysop's shell (F5)\n"
    "\n"
    "The gallery files live in the current directory (or MURAL_GALLERY).\n"
    "A start-up failure is logged in LINTEL.ERR with the file and the reason, and told on\n"
    "standard error too unless standard error is the caller's line.\n";

// A case-blind match anywhere in the text, so "/x/local/y" counts as a match.
bool ContainsCaseBlind(const std::string& text, const std::string& word) {
  if (word.size() > text.size()) return false;
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (strncasecmp(text.c_str() + i, word.c_str(), word.size()) == 0) return true;
  }
  return false;
}

// The exit code used when the gallery folder cannot be entered or written.
constexpr int kNoGalleryFolder = 1;

// The sysop hears of a failure on standard error, never through the caller's line.
void TellSysop(const std::string& text, int callerDescriptor = -1) {
  // An empty text prints nothing. The caller's descriptor lets the check recognize standard error
  // as the caller's line; before a line is open it is -1.
  if (text.empty() || mm::StandardErrorIsCallerLine(callerDescriptor)) return;
  std::fprintf(stderr, "muralmaker: %s\n", text.c_str());
}

// Moves into the gallery folder (MURAL_GALLERY, else where the board started the door) and
// makes sure the door may write there; empty when all is well, else why not.
std::string EnterGalleryFolder() {
  const char* named = std::getenv("MURAL_GALLERY");
  // chdir happens only when MURAL_GALLERY is set and non-empty; otherwise the door stays in its
  // starting directory.
  if (named != nullptr && *named != '\0' && ::chdir(named) != 0) {
    return std::string("gallery folder \"") + named + "\" (MURAL_GALLERY): " + std::strerror(errno);
  }
  // AT_EACCESS checks with the effective IDs. W_OK is needed to create files in the folder and
  // X_OK to reach them.
  if (::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    // errno is saved before current_path can change it.
    int err = errno;
    std::error_code ec;
    return "gallery folder " + std::filesystem::current_path(ec).string() +
           ": the door cannot write there: " + std::strerror(err);
  }
  return {};
}

struct RunResult {
  int exitCode = 0;
  std::string startupFailure;
  int callerDescriptor = -1;
};

// Whether the open caller's line is the terminal on standard input.
bool LineIsStandardInput(mm::SerialKit& line) {
  // The two descriptors are the same terminal when their device, inode and rdev all match.
  struct stat in {}, caller{};
  int fd = line.WaitDescriptor();
  return fd >= 0 && ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(fd, &caller) == 0 &&
         in.st_dev == caller.st_dev && in.st_ino == caller.st_ino && in.st_rdev == caller.st_rdev;
}

RunResult RunTheDoor(const std::string& tail, bool local) {
  mm::SystemClock clock;
  mm::ProcessEnvironment env;
  mm::SerialKit line;
  // A call starts with MURAL_CONSOLE alone: the door's own terminal may be the caller's.
  mm::LocalConsole console(mm::OpenLocalTerminal(env, !local), &clock);
  std::error_code ec;
  // The gallery path is the current directory, which EnterGalleryFolder has already set.
  mm::Door door(clock, env, line, console, std::filesystem::current_path(ec));
  // The lambda reads door.state when it is called, not when it is set, so it sees whatever comm
  // type and handle the door has loaded by then.
  line.SetFactory([&door](int port, bool fossil) {
    return mm::OpenCallerLine(door.env,
                              mm::LineHandover{door.state.Door32CommType, door.state.Door32Handle},
                              port, fossil);
  });
  door.offerOwnTerminal = [&] {
    // A local terminal is attached only when the console has none.
    if (!console.HasTerminal()) {
      console.AttachTerminal(mm::OpenLocalTerminal(env, LineIsStandardInput(line)));
    }
  };
  mm::ApplyEnvironmentSettings(door);
  RunResult result;
  try {
    mm::RunWithErrorTrap(door, [&door, &tail] { mm::RunDoor(door, tail); });
  } catch (const mm::DoorExit& exit) {
    result.exitCode = exit.exitCode;
  }
  // The start-up exit code is used only when the door exited with 0.
  if (result.exitCode == 0) result.exitCode = door.startupExitCode;
  result.startupFailure = door.startupFailure;
  // A caller descriptor is passed on only when a DOOR32 comm type was set; otherwise it stays -1.
  if (door.state.Door32CommType != 0) result.callerDescriptor = door.state.Door32Handle;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are recognized only as the sole argument; anywhere else they become part
  // of the tail.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::puts("muralmaker " MURAL_VERSION);
    return 0;
  }
  std::string tail;
  // The arguments are joined with single spaces, so an argument containing a blank cannot be told
  // apart from two arguments.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // "LOCAL" anywhere in the arguments, in any case, makes the run local.
  bool local = ContainsCaseBlind(tail, "LOCAL");

  // The gallery is entered before the door runs, and a failure there exits with kNoGalleryFolder
  // without starting it.
  if (std::string problem = EnterGalleryFolder(); !problem.empty()) {
    TellSysop(problem);
    return kNoGalleryFolder;
  }
  // After the door's terminals are restored, so the words are not drawn over.
  RunResult result = RunTheDoor(tail, local);
  // The start-up failure is reported only after the door returns, and it is passed with the
  // caller's descriptor so it stays off the caller's line.
  TellSysop(result.startupFailure, result.callerDescriptor);
  return result.exitCode;
}
