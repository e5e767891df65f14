#pragma once
#include <cstdint>

#include "call/door.h"

namespace mm {

// PC key codes (scan code x 256 for extended keys) that the sysop table knows.
enum SysopKeyCode : int32_t {
  kKeyEscape = 27,
  kKeyAltX = 11520,
  kKeyAltN = 12544,
  kKeyF3 = 15616,
  kKeyF4 = 15872,
  kKeyF5 = 16128,
  kKeyF7 = 16640,
  kKeyF8 = 16896,
  kKeyF9 = 17152,
  kKeyF10 = 17408,
  kKeyHome = 18176,
  kKeyUp = 18432,
  kKeyLeft = 19200,
  kKeyRight = 19712,
  kKeyDown = 20480,
};

// The answer Escape leaves during chat; no typed answer can hold it, since control
// characters are never added to an answer.
inline constexpr const char* kChatEscapeText = "\x1b";

// Applies the sysop key table to LastKeyCode of a local key (time, level, switches, legend,
// chat, shell, display, end of call).
void ApplySysopKey(Door& door);

// True when the last sysop key ended the chat line being read: PromptInput then returns at
// once with InputResult as it is and without a line end.
bool SysopKeyEndsInput(const DoorState& state);

}  // namespace mm
