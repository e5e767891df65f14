#pragma once
// A text drop file described once, as a list of lines: which field each line fills on
// reading and what is written on that line at exit. Readers and writers both run from it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "call/door_state.h"
#include "dropfile/drop_text.h"

namespace mm {

using LineReader = std::function<void(DoorState&, const std::string& line, int16_t location)>;
using LineWriter = std::function<std::string(const DoorState&)>;

struct LineRule {
  int line;          // 1-based
  LineReader read;   // null: the line is not read
  LineWriter write;  // null: written empty
};
using LineMap = std::vector<LineRule>;

// Fills the record from the lines (missing lines count as empty), rule by rule in order.
void ApplyLineMap(const LineMap& map, DoorState& state, const std::vector<std::string>& lines,
                  int16_t location);
// The lines 1..count as the map writes them.
std::vector<std::string> RenderLineMap(const LineMap& map, const DoorState& state, int count);

// Rules for the common kinds of line.
LineRule TextLine(int line, Text DoorState::*field);
template <typename T>
LineRule NumberLine(int line, T DoorState::*field) {
  return {line,
          [field](DoorState& s, const std::string& text, int16_t location) {
            s.*field = ReadNumber<T>(text, location);
          },
          [field](const DoorState& s) { return NumberText(s.*field); }};
}
// Read into one number field, written from another (minutes left read, minutes left now
// written).
template <typename T>
LineRule NumberLine(int line, T DoorState::*readField, T DoorState::*writeField) {
  return {line,
          [readField](DoorState& s, const std::string& text, int16_t location) {
            s.*readField = ReadNumber<T>(text, location);
          },
          [writeField](const DoorState& s) { return NumberText(s.*writeField); }};
}
LineRule YesNoLine(int line, int DoorState::*field);
// A rule applied on reading only when its line is not empty.
LineRule WhenNotEmpty(LineRule rule);

}  // namespace mm
