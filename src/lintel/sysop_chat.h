#pragma once
#include "call/door.h"

namespace mm {

// Two-way chat between the sysop and the caller, run from inside the PromptInput that read
// F10. The screen, the tracked cursor and the interrupted answer are put back afterwards,
// and the chat minutes are given back to the caller.
void SysopChat(Door& door);

}  // namespace mm
