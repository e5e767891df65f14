#pragma once
// The sysop's terminal for the local screen: MURAL_CONSOLE names a device, else the
// process's own terminal when standard input is a terminal that is not the caller's line.
#include <memory>

#include "platform/system/environment.h"
#include "platform/console/local_console.h"

namespace mm {

// Null when there is no local terminal (headless). The terminal's modes are restored when
// the object is destroyed and on fatal signals.
std::unique_ptr<LocalTerminal> OpenLocalTerminal(const Environment& env, bool stdinIsCallerLine);

}  // namespace mm
