#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "call/door.h"

namespace mm {

// echo values: 1 shows typed characters; kEchoMask shows "*" for each (passwords);
// anything else shows nothing.
inline constexpr int kEchoMask = 2;

// Reads an answer from the caller and the local keyboard into InputResult, running the
// time, carrier and status watches and the sysop keys while it waits.
void PromptInput(Door& door, int maxLength, int32_t timeoutSeconds, int echoForeground,
                 int echoBackground, int autoReturn, std::string_view prompt,
                 int promptForeground, int promptBackground, int promptRow, int promptColumn,
                 int echo);
// Sets LastKeyCode from a key text.
void KeyCode(Door& door, const std::string& keyText);
// The two waits on row 23; the "At" forms on `row` (a picture's pager puts them under it).
void PressEnter(Door& door);
void PagePrompt(Door& door);
void PressEnterAt(Door& door, int row);
void PagePromptAt(Door& door, int row);

}  // namespace mm
