#include "lintel/caller_port.h"

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/screen.h"
#include "lintel/exit.h"
#include "lintel/watches.h"
#include "platform/system/door_error.h"

namespace mm {

namespace {

constexpr int kFlowXonRts = 3;
constexpr int16_t kDeviceUnavailable = 68;
constexpr int kFossilMessageRow = 10;
constexpr int kFossilPauseSeconds = 5;

[[noreturn]] void FossilNotAnswering(Door& door) {
  ClearScreen(door, 0);
  ColourPrint(door, std::string_view("Fossil driver not initialized!"), 12, 0, 1, 0,
              kFossilMessageRow, 0, 1, 1, 0, 1);
  PauseSeconds(door, kFossilPauseSeconds);
  ExitDoor(door, "Y");
}

}  // namespace

void OpenCallerPort(Door& door) {
  DoorState& s = door.state;
  int16_t& answer = s.FossilMode == 1 ? s.FossilStatus : s.IrqNumber;
  door.line.PortOpen(s.ComPort, answer, 0, 0, 0, kFlowXonRts, s.FossilMode);
  s.PortIsOpen = door.line.IsOpen();
  // A UART that is not there, a descriptor the drop file names that is not the caller's, or
  // a board's socket that does not answer would only show as minutes of silence (or as a
  // call that went well); say so at once.
  auto connectBack = door.env.Get("MURAL_CONNECT");
  bool connecting = connectBack && !connectBack->empty();
  if (!door.line.IsOpen() && (s.FossilMode != 1 || s.Door32CommType > 0 || connecting)) {
    ThrowDoorError(kDeviceUnavailable, 0);
  }
  if (s.FossilMode == 1 && s.FossilStatus != kFossilAnswer) FossilNotAnswering(door);
}

void ArmCarrierWatch(Door& door) {
  door.line.BindCarrierLost([&door] { CarrierLost(door); });
  // A caller who stops reading still runs out of time.
  door.line.SetSendWatch([&door] { return TimeIsUp(door); });
  door.line.EnableCarrierEvent(true);
}

}  // namespace mm
