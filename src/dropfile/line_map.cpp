/*
 * Runs a LineMap both ways: reading hands each rule its 1-based line, writing builds a fixed count
 * of lines from the writers. TextLine and YesNoLine capture one DoorState member, so their reader
 * and writer share a field.
 */
#include "dropfile/line_map.h"

namespace mm {

void ApplyLineMap(const LineMap& map, DoorState& state, const std::vector<std::string>& lines,
                  int16_t location) {
  static const std::string kMissing;
  for (const auto& rule : map) {
    if (!rule.read) continue;
    // A line of 0 or below wraps to a huge index and reads as missing, like a line past the end.
    std::size_t index = static_cast<std::size_t>(rule.line - 1);
    rule.read(state, index < lines.size() ? lines[index] : kMissing, location);
  }
}

std::vector<std::string> RenderLineMap(const LineMap& map, const DoorState& state, int count) {
  std::vector<std::string> lines(static_cast<std::size_t>(count));
  for (const auto& rule : map) {
    // Rules outside 1..count are skipped; a later rule for the same line overwrites an earlier
    // one.
    if (rule.line < 1 || rule.line > count || !rule.write) continue;
    lines[static_cast<std::size_t>(rule.line - 1)] = rule.write(state);
  }
  return lines;
}

LineRule TextLine(int line, Text DoorState::*field) {
  return {line, [field](DoorState& s, const std::string& text, int16_t) { s.*field = text; },
          [field](const DoorState& s) { return s.*field; }};
}

LineRule YesNoLine(int line, int DoorState::*field) {
  return {
      line,
      [field](DoorState& s, const std::string& text, int16_t) { s.*field = SwitchFromYes(text); },
      [field](const DoorState& s) { return YesNoText(s.*field); }};
}

LineRule WhenNotEmpty(LineRule rule) {
  LineReader inner = std::move(rule.read);
  // Only the reader is wrapped; the writer still writes the line whatever it holds.
  rule.read = [inner](DoorState& s, const std::string& text, int16_t location) {
    if (!text.empty()) inner(s, text, location);
  };
  return rule;
}

}  // namespace mm
