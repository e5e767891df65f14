#pragma once
// Opening the caller's line the one way start-up and the idle re-initialisation both do it.
#include "call/door.h"

namespace mm {

// PortOpen(ComPort, FossilStatus or IrqNumber, 0, 0, speed 0, flow 3, FossilMode). A FOSSIL
// line that does not answer ends the call ("Fossil driver not initialized!"); a direct line
// that cannot be opened is error 68 (device unavailable).
void OpenCallerPort(Door& door);
// Binds the carrier-loss event to CarrierLost and enables it.
void ArmCarrierWatch(Door& door);

}  // namespace mm
