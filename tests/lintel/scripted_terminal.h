#pragma once
// A sysop terminal that types a script, one step per keyboard read, so the sysop's keys
// and the caller's characters arrive in a known order.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "call/door.h"
#include "platform/console/local_console.h"
#include "platform/line/memory_line.h"
#include "platform/system/clock.h"
#include "support/temp_dir.h"

namespace mm::test {

struct ScriptStep {
  std::string localBytes;               // typed on the sysop's keyboard
  std::string callerBytes;              // arrive on the caller's line, read from the next pass on
  std::optional<ClockReading> clockAt;  // the clock is set before the step
  std::function<void()> action;         // runs when the step is reached
};

class ScriptedTerminal final : public LocalTerminal {
 public:
  ScriptedTerminal(MemoryLineState& line, FakeClock& clock) : line_(line), clock_(clock) {}

  ScriptedTerminal& Local(const std::string& keys) {
    for (char c : keys) steps_.push_back({std::string(1, c), "", std::nullopt, nullptr});
    return *this;
  }
  ScriptedTerminal& Key(const std::string& sequence) {
    steps_.push_back({sequence, "", std::nullopt, nullptr});
    return *this;
  }
  // A caller character read in the same pass as a local key would be lost, so the caller's
  // typing is followed by one quiet pass.
  ScriptedTerminal& Caller(const std::string& keys) {
    for (char c : keys) steps_.push_back({"", std::string(1, c), std::nullopt, nullptr});
    steps_.push_back({});
    return *this;
  }
  ScriptedTerminal& ClockAt(ClockReading when) {
    steps_.push_back({"", "", when, nullptr});
    return *this;
  }
  ScriptedTerminal& Do(std::function<void()> action) {
    steps_.push_back({"", "", std::nullopt, std::move(action)});
    return *this;
  }

  std::string ReadBytes() override {
    // A lone Escape is told from a key sequence by the quiet read after it.
    if (escapePending_) {
      escapePending_ = false;
      return "";
    }
    if (steps_.empty()) throw std::runtime_error("the sysop's script ran out");
    ScriptStep step = steps_.front();
    steps_.pop_front();
    if (step.clockAt) clock_.Set(*step.clockAt);
    if (step.action) step.action();
    line_.input += step.callerBytes;
    escapePending_ = step.localBytes == "\x1b";
    return step.localBytes;
  }

  // Whether everything scripted was typed (trailing quiet passes need not be reached).
  bool Finished() const {
    for (const auto& step : steps_) {
      if (!step.localBytes.empty() || !step.callerBytes.empty() || step.action) return false;
    }
    return true;
  }

  void Render(LocalScreen&) override {}
  void Bell() override {}
  int KeyDescriptor() const override { return -1; }
  void Release() override {
    ++releases;
    if (onRelease) onRelease();
  }
  void Reacquire() override { ++reacquires; }

  int releases = 0;
  int reacquires = 0;
  std::function<void()> onRelease;

 private:
  MemoryLineState& line_;
  FakeClock& clock_;
  std::deque<ScriptStep> steps_;
  bool escapePending_ = false;
};

// A whole door in memory whose local console has the scripted sysop terminal.
struct ScriptedDoor {
  explicit ScriptedDoor(ClockReading start = ClockReading{2026, 12, 10, 20, 19, 2})
      : clock(start),
        kit([this](int, bool) { return std::make_unique<MemoryLine>(lineState); }),
        sysop(new ScriptedTerminal(lineState, clock)),
        console(std::unique_ptr<LocalTerminal>(sysop), &clock),
        door(clock, env, kit, console, dir.path()) {
    // Plenty of time and patience, so only the script ends anything.
    door.state.TimeLeftMinutes = 600;
    door.state.TimeLeftNow = 600;
    door.state.KeyboardTimeout = 3600;
    door.state.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(start));
    door.state.LocalDisplay = kYes;
    door.state.AnsiCapable = kYes;
    door.state.ColourCapable = kYes;
    door.state.CursorRow = 1;
    door.state.CursorColumn = 1;
  }
  void OpenLine() {
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, 1);
    door.state.LocalMode = 0;
  }

  TempDir dir;
  FakeClock clock;
  MapEnvironment env;
  MemoryLineState lineState;
  SerialKit kit;
  ScriptedTerminal* sysop;  // owned by the console
  LocalConsole console;
  Door door;
};

}  // namespace mm::test
