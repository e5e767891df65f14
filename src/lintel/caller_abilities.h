#pragma once
// What the door makes of what the caller's terminal told it (telnet options, the probe):
// how many rows a screen has and how art with iCE colours reaches it.
#include "platform/line/caller_terminal.h"
#include "platform/line/serial_kit.h"

namespace mm {

// CTerm (SyncTERM and its kin) by its device-attributes answer or its telnet terminal type.
bool SpeaksCterm(const CallerTerminal& terminal);

enum class IceShowing {
  kAsSent,      // a terminal the door cannot tell from a PC's: the art's own bytes
  kBrightMode,  // CTerm's bright-background mode switched on around the art
  kRewritten,   // an xterm-family terminal: blink sent as bright backgrounds
};
IceShowing IceShowingFor(SerialKit& line);

}  // namespace mm
