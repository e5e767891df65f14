#pragma once
// What a sysop chat or shell interrupts: the screen, the tracked cursor and the answer the
// caller had begun, put back afterwards so the prompt goes on as if nothing happened.
#include <cstdint>
#include <string>

#include "call/door.h"
#include "display/screen.h"

namespace mm {

struct InterruptedPrompt {
  SavedScreen screen;
  int16_t row = 1, column = 1;
  std::string answer;
};

InterruptedPrompt SaveInterruptedPrompt(Door& door);
// Re-sends the saved screen to both sides and restores the cursor and the begun answer.
void ResumeInterruptedPrompt(Door& door, const InterruptedPrompt& kept);

}  // namespace mm
