#pragma once
// The door's top level: start-up order, the main menu and its dispatch, the intrusion end.
#include <string>

#include "call/door.h"
#include "mural/gallery.h"

namespace mm {

// The whole call. Ends by throwing DoorExit (or DoorError for a run-time failure).
[[noreturn]] void RunDoor(Door& door, const std::string& commandLineTail);
[[noreturn]] void MainMenu(Door& door, Gallery& gallery);
// Logs the caller's last answer as an intrusion attempt, shows the police screen, ends the call.
[[noreturn]] void IntrusionResponse(Door& door);

}  // namespace mm
