#pragma once
#include "call/door.h"

namespace mm {

// The sysop's shell on the local terminal (F5); the caller is told and waits. The screen,
// the tracked cursor and the interrupted answer are put back afterwards. Does nothing
// without a local terminal.
void SysopShell(Door& door);

// Runs `shellPath` on the terminal behind `terminalFd` and waits for it to end.
// Returns the wait status, or -1 when the program could not be started.
int RunShellOn(const char* shellPath, int terminalFd);

}  // namespace mm
