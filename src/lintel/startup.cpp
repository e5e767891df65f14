#include "lintel/startup.h"

#include <cstdio>
#include <string_view>

#include "display/pause.h"
#include "display/status_line.h"
#include "dropfile/drop_files.h"
#include "lintel/caller_port.h"
#include "lintel/command_line.h"
#include "lintel/door_config.h"
#include "lintel/exit.h"
#include "lintel/local_banner.h"
#include "lintel/record/minute_of_day.h"
#include "platform/door_error.h"

namespace mm {

namespace {

constexpr int kNoConfigPauseSeconds = 3;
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

void ReadConfigurationAndDropFile(Door& door, const std::string& configPath) {
  DoorState& s = door.state;
  std::vector<std::string> config = ReadDoorConfigLines(configPath, door.directory);
  s.DropFilePath = FormDropFilePath(config[kLineDropFile], door.env);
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

}  // namespace

void DoorStartup(Door& door, const std::string& commandLineTail) {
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
    ReadConfigurationAndDropFile(door, s.CommandLine);
  }

  NormaliseCallRecord(s);
  DrawStatusLine(door);
  s.CursorRow = static_cast<int16_t>(door.console.Screen().CursorRow());
  s.CursorColumn = static_cast<int16_t>(door.console.Screen().CursorColumn());

  if (s.LocalMode != 1) {
    OpenCallerPort(door);
    ArmCarrierWatch(door);
  }
}

}  // namespace mm
