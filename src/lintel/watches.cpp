#include "lintel/watches.h"

#include <string>

#include "display/colour_print.h"
#include "display/pause.h"
#include "display/screen.h"
#include "display/status_line.h"
#include "lintel/caller_port.h"
#include "lintel/exit.h"

namespace mm {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int16_t kShortestTimeout = 60, kTimeoutFallback = 300;
constexpr int kTimeoutPauseSeconds = 3;
constexpr int16_t kLastMinutes = 2;

bool InIdleWindow(int32_t idleSeconds) {
  return (idleSeconds >= 50 && idleSeconds <= 55) || (idleSeconds >= 110 && idleSeconds <= 115);
}

std::string KeyboardTimeoutText(int16_t timeoutSeconds) {
  return "Keyboard timeout after " + std::to_string(timeoutSeconds / 60) + "." +
         std::to_string(timeoutSeconds % 60 * 100 / 60) + " minutes . . .";
}

[[noreturn]] void KeyboardTimedOut(Door& door) {
  NewLines(door, 2);
  ColourPrint(door, std::string_view(KeyboardTimeoutText(door.state.KeyboardTimeout)), 12, 0, 0, 1,
              0, 0, 1, 1, 0, 1);
  PauseSeconds(door, kTimeoutPauseSeconds);
  ExitDoor(door, "Y");
}

[[noreturn]] void TimeExpired(Door& door) {
  NewLines(door, 1);
  ColourPrint(door, std::string_view("Sorry, but your time has expired!"), 12, 0, 0, 1, 0, 0, 1, 1,
              0, 1);
  ExitDoor(door, "Y");
}

// A quiet line is re-initialised now and then. The board's own connection is never closed
// (closing it hangs the caller up), and a line with bytes waiting is left alone so nothing the
// caller typed is lost; only the carrier is looked at then.
void ReinitialiseIdleLine(Door& door) {
  SerialKit& line = door.line;
  if (!line.IsOpen() || line.LineInherited() || line.CharWaiting() != 0) {
    if (line.CarrierDropped() != 0) CarrierLost(door);
    return;
  }
  line.EnableCarrierEvent(false);
  line.PortClose();
  OpenCallerPort(door);
  if (line.CarrierDropped() != 0) CarrierLost(door);
  ArmCarrierWatch(door);
  door.state.LocalMode = 0;
}

}  // namespace

void CheckTime(Door& door, int32_t& lastKeySecond) {
  DoorState& s = door.state;
  int32_t now = SecondsOfDay(door.clock.Now());
  if (lastKeySecond < 1) lastKeySecond = now;
  int32_t idle = now - lastKeySecond;
  if (idle < 0) idle += kSecondsPerDay;
  if (s.KeyboardTimeout < kShortestTimeout) s.KeyboardTimeout = kTimeoutFallback;

  if (idle > s.KeyboardTimeout) KeyboardTimedOut(door);
  if (s.TimeLeftNow < kLastMinutes) TimeExpired(door);

  door.console.Screen().SetCursor(s.CursorRow, s.CursorColumn);
  if (InIdleWindow(idle) && (s.LocalMode == 0 || s.BaudRate != "LOCAL")) {
    ReinitialiseIdleLine(door);
  }
}

bool TimeIsUp(Door& door) {
  UpdateTimeAccounting(door);
  return door.state.TimeLeftNow < kLastMinutes;
}

void CarrierLost(Door& door) {
  DoorState& s = door.state;
  // Output to the gone caller would raise the event again; one handler run is enough.
  door.line.EnableCarrierEvent(false);
  if (s.LocalDisplay == kYes) {
    ClearScreen(door, 0);
    LocalScreen& screen = door.console.Screen();
    screen.SetCursor(10, 20);
    screen.SetAttribute(static_cast<uint8_t>(MakeAttribute(12, 0)));
    door.console.Write("Carrier lost ...");
    screen.SetAttribute(static_cast<uint8_t>(MakeAttribute(11, 0)));
    door.console.Write(" Loading " + s.BbsName + "\r\n");
  }
  ExitDoor(door, "N");
}

}  // namespace mm
