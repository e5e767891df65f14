#include "lintel/exit.h"

#include "display/pause.h"
#include "dropfile/drop_files.h"
#include "lintel/command_line.h"
#include "lintel/farewell.h"
#include "lintel/local_banner.h"
#include "platform/system/door_error.h"

namespace mm {

namespace {

constexpr int kWriteErrorPauseSeconds = 4;

bool IsDropFileKind(int kind) { return kind >= kDropPcboardSys && kind <= kDropDoor32; }

void HandBackDropFile(Door& door) {
  if (IsDropFileKind(door.state.DropFileKind)) {
    WriteDropFile(door);
    return;
  }
  // Nothing was read, so there is nothing the board could get back.
  ShowLocalErrorBanner(door, "Error writing System File!!");
  PauseSeconds(door, kWriteErrorPauseSeconds);
}

}  // namespace

void ExitDoor(Door& door, std::string mode) {
  DoorState& s = door.state;
  mode = UpperCase(mode);
  if (s.CommandLine.find("LOCAL") != std::string::npos) {
    door.console.Write("\r\nReturning you to DOS\r\n");
  } else {
    // A carrier lost during the farewell ends the call from here through CarrierLost; once
    // the goodbye is out, the event stays off so the hand-back runs exactly once.
    if (mode == "Y") ShowFarewell(door);
    door.line.EnableCarrierEvent(false);
    HandBackDropFile(door);
  }
  if (door.line.IsOpen()) door.line.PortClose();
  s.PortIsOpen = false;
  throw DoorExit{0};
}

}  // namespace mm
