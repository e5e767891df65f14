#include "lintel/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "call/minute_of_day.h"
#include "display/error_report.h"
#include "display/pause.h"
#include "display/status_line.h"
#include "dropfile/drop_files.h"
#include "lintel/caller_port.h"
#include "lintel/command_line.h"
#include "lintel/door_config.h"
#include "lintel/error_trap.h"
#include "lintel/exit.h"
#include "lintel/local_banner.h"
#include "lintel/startup_failure.h"
#include "platform/line/uart_line.h"
#include "platform/system/door_error.h"

namespace mm {

namespace {

constexpr int kNoConfigPauseSeconds = 3;
constexpr int kDoor32Serial = 1, kDoor32Telnet = 2;
constexpr int16_t kBadFileName = 64;
constexpr std::size_t kLineDropFile = 0, kLineBbsName = 1, kLineSysopFirst = 2, kLineSysopLast = 3,
                      kLineGtUserPort = 4, kLineGtUserNode = 5;

// The host is always far newer than the DOS 3 the door once had to insist on.
void DosVersion(int& major, int& minor) {
  major = 6;
  minor = 22;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string TwoDigits(int value) {
  char out[8];
  std::snprintf(out, sizeof out, "%02d", value % 100);
  return out;
}

void ApplyLocalModeValues(Door& door) {
  DoorState& s = door.state;
  ClockReading now = door.clock.Now();
  s.UserName = s.FirstName = "SysOp";
  s.TimeLeftMinutes = 999;
  s.TimesOn = 1;
  s.BbsName = "Local";
  s.ComPort = 1;
  s.LocalMode = 1;
  s.NodeNumber = 1;
  s.LocalDisplay = kYes;
  s.LogonTime = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  s.LogonMinute = static_cast<int16_t>(MinuteOfDayFromText(s.LogonTime));
  s.LastDateOn = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year);
  s.BaudRate = s.DteRate = "LOCAL";
  s.AnsiCapable = s.ColourCapable = kYes;
}

[[noreturn]] void NoConfigurationFile(Door& door) {
  ShowLocalErrorBanner(door, "No Configuration file has been specified!");
  PauseSeconds(door, kNoConfigPauseSeconds);
  throw DoorExit{0};
}

// GTUSER.BBS carries no port or node of its own: configuration lines 5 and 6 give them.
void ReadGtUserPortAndNode(Door& door, const std::vector<std::string>& config) {
  DoorState& s = door.state;
  if (config.size() > kLineGtUserPort) {
    s.ComPortText = config[kLineGtUserPort];
    s.ComPort = WholeNumber16(LeadingNumber(s.ComPortText), 0);
  }
  if (config.size() > kLineGtUserNode) {
    s.NodeNumber = WholeNumber16(LeadingNumber(config[kLineGtUserNode]), 0);
  }
  if (s.ComPort < 1) s.ComPort = 1;
  if (s.NodeNumber < 1) s.NodeNumber = 1;
}

// The configuration file's name as the board wrote it; the call record keeps it in capitals.
std::string FirstWordAsGiven(std::string_view tail) {
  std::size_t start = tail.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::size_t end = tail.find(' ', start);
  return std::string(tail.substr(start, end == std::string_view::npos ? end : end - start));
}

void ReadConfigurationAndDropFile(Door& door, const std::string& configPath,
                                  const std::string& asGiven, StartupStep& step) {
  DoorState& s = door.state;
  step = {"configuration file", asGiven, asGiven};
  std::vector<std::string> config = ReadDoorConfigLines(configPath, door.directory);
  s.DropFilePath = FormDropFilePath(config[kLineDropFile], door.env);
  step = {"drop file", TrimBlanks(config[kLineDropFile]), s.DropFilePath};
  s.BbsName = TrimBlanks(config[kLineBbsName]);
  s.SysopFirstName = TrimBlanks(config[kLineSysopFirst]);
  s.SysopLastName = TrimBlanks(config[kLineSysopLast]);
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
  if (EndsWith(s.DropFilePath, "GTUSER.BBS")) ReadGtUserPortAndNode(door, config);
  ReadDropFile(door);
}

void NormaliseCallRecord(DoorState& s) {
  if (s.FirstName.empty()) {
    std::size_t blank = s.UserName.find(' ');
    if (blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  }
  s.LocalMode = s.BaudRate == "LOCAL" ? 1 : 0;
}

// Why a descriptor the drop file handed over cannot carry the call.
std::string HandleProblem(const DoorState& s) {
  int fd = s.Door32Handle;
  if (::fcntl(fd, F_GETFD) < 0) return std::strerror(EBADF);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  if (s.Door32CommType == kDoor32Telnet && !S_ISSOCK(info.st_mode)) return "not a socket";
  if (s.Door32CommType == kDoor32Serial && !::isatty(fd)) return "not a terminal";
  return "Device unavailable";
}

// The caller's line named as the sysop set it up: the handed-over descriptor or the device.
std::string DescribeCallerLine(const Door& door) {
  const DoorState& s = door.state;
  if (auto target = door.env.Get("MURAL_CONNECT"); target && !target->empty()) {
    return "caller's line: MURAL_CONNECT " + *target + ": no connection";
  }
  if (s.Door32CommType != kDoor32Serial && s.Door32CommType != kDoor32Telnet &&
      s.Door32CommType > 0) {
    return "caller's line: comm type " + std::to_string(s.Door32CommType) +
           " in the drop file is neither serial (1) nor telnet (2)";
  }
  if (s.Door32CommType > 0 && s.Door32Handle < 0) {
    return "caller's line: the drop file gives comm type " + std::to_string(s.Door32CommType) +
           " without a descriptor (handle " + std::to_string(s.Door32Handle) +
           "); a board that runs the door on standard input/output needs /FD on the command line";
  }
  if (s.Door32CommType > 0) {
    return "caller's line: descriptor " + std::to_string(s.Door32Handle) +
           " from the drop file: " + HandleProblem(s);
  }
  std::string device = UartDevicePath(door.env, s.ComPort);
  struct stat info {};
  std::string reason =
      ::stat(device.c_str(), &info) == 0 ? "Device unavailable" : std::strerror(errno);
  return "caller's line COM" + std::to_string(s.ComPort) + " (" + device + "): " + reason;
}

// Keeps in the call record which file stopped the start-up and why, then lets the failure
// go on to the error trap.
void NoteStartupFailure(Door& door, const StartupStep& step) {
  int number = ErrorNumberForException(std::current_exception());
  if (step.what == "caller's line") {
    door.startupFailure = DescribeCallerLine(door);
  } else if (!step.what.empty()) {
    door.startupFailure = DescribeFailedStep(step, door.directory, ErrorText(number));
  }
}

void StartDoor(Door& door, const std::string& commandLineTail, StartupStep& step) {
  DoorState& s = door.state;
  int dosMajor = 0, dosMinor = 0;
  DosVersion(dosMajor, dosMinor);
  if (dosMajor < 3) ExitDoor(door, "N");

  ClockReading now = door.clock.Now();
  s.TimeAdjustMinutes = 0;
  s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(now));
  s.LastKeySecond = SecondsOfDay(now);
  s.CursorRow = s.CursorColumn = 1;

  CommandLineSwitches switches = ReadCommandLine(commandLineTail, door.env);
  s.IrqNumber = switches.irqNumber;
  if (switches.fossilMode == 1) s.FossilMode = 1;

  if (switches.local) {
    // Kept whole so the exit still sees "LOCAL" wherever it stood.
    s.CommandLine = switches.upper;
    ApplyLocalModeValues(door);
  } else {
    s.CommandLine = TrimBlanks(switches.firstWord);
    if (s.CommandLine.empty()) NoConfigurationFile(door);
    ReadConfigurationAndDropFile(door, s.CommandLine, FirstWordAsGiven(commandLineTail), step);
    step = {};
  }

  NormaliseCallRecord(s);
  // A board that hands the caller over on standard input/output (/FD) or its own socket
  // (MURAL_CONNECT) has a caller there, whatever port its drop file names.
  auto connectBack = door.env.Get("MURAL_CONNECT");
  if (!switches.local && (s.FossilMode == 1 || (connectBack && !connectBack->empty()))) {
    s.LocalMode = 0;
  }
  // The board's terminal is the sysop's only when no caller is on it.
  if (s.LocalMode == 1 && door.offerOwnTerminal) door.offerOwnTerminal();
  DrawStatusLine(door);
  s.CursorRow = static_cast<int16_t>(door.console.Screen().CursorRow());
  s.CursorColumn = static_cast<int16_t>(door.console.Screen().CursorColumn());

  if (s.LocalMode != 1) {
    step = {"caller's line", "", ""};
    OpenCallerPort(door);
    LineBackend* line = door.line.Backend();
    if (line && line->IsTerminalDevice() && door.offerOwnTerminal) door.offerOwnTerminal();
    ArmCarrierWatch(door);
  }
}

}  // namespace

void DoorStartup(Door& door, const std::string& commandLineTail) {
  StartupStep step;
  try {
    StartDoor(door, commandLineTail, step);
  } catch (const DoorExit&) {
    // The ends start-up chooses itself, told on the local screen only.
    if (door.state.CommandLine.empty()) {
      door.startupFailure = "no configuration file named on the command line";
    } else if (step.what == "drop file" && DropFileKindForPath(step.dosPath) == kDropNone) {
      door.startupFailure = step.what + " \"" + step.configured +
                            "\": not a drop file the door reads (its name says which kind)";
      // The board meant a caller to be served: logged, and the board told by the exit code.
      door.startupExitCode = 1;
      ReportRunTimeError(door, kBadFileName, 0);
    }
    throw;
  } catch (...) {
    NoteStartupFailure(door, step);
    if (step.what == "caller's line") door.startupExitCode = 1;
    throw;
  }
}

}  // namespace mm
