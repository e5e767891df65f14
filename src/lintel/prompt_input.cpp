#include "lintel/prompt_input.h"

#include <array>
#include <cstdlib>

#include "display/colour_print.h"
#include "display/status_line.h"
#include "lintel/input_editor.h"
#include "lintel/second_pacer.h"
#include "lintel/sysop_keys.h"
#include "lintel/watches.h"

namespace mm {

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kStatusRefreshSeconds = 30;
// The caller's next key; "" when none waits (or a FOSSIL "*").
std::string ReadCallerKey(Door& door) {
  if (door.state.LocalMode != 0) return {};
  std::string key = door.callerKeys.Read(door.line, door.clock);
  if (key.empty()) return {};
  if (door.state.FossilMode == 1 && key == "*") return {};
  KeyCode(door, key);
  return key;
}

// Bytes the key reader left for the next look (it looks at a few hundred at a time) may
// already be out of the kernel, where the wait would not see them.
bool CallerBytesWaiting(Door& door) {
  return door.state.LocalMode == 0 && door.line.CharWaiting() != 0;
}

int32_t SecondsSince(int32_t start, int32_t now) {
  int32_t elapsed = now - start;
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

// Sleeps until a key may be there or the next second of the clock begins.
void WaitForKeys(Door& door, const SecondPacer& pacer) {
  std::array<int, 2> fds{door.state.LocalMode == 0 ? door.line.WaitDescriptor() : -1,
                         door.console.KeyDescriptor()};
  door.clock.WaitReadable(fds, pacer.WaitMillis(door.clock.MonotonicMillis()));
}

}  // namespace

void KeyCode(Door& door, const std::string& keyText) {
  int32_t code = 0;
  if (!keyText.empty()) code = static_cast<unsigned char>(keyText[0]);
  if (keyText.size() > 1) code += 256 * static_cast<unsigned char>(keyText[1]);
  door.state.LastKeyCode = code;
}

void PromptInput(Door& door, int maxLength, int32_t timeoutSeconds, int echoForeground,
                 int echoBackground, int autoReturn, std::string_view prompt, int promptForeground,
                 int promptBackground, int promptRow, int promptColumn, int echo) {
  DoorState& s = door.state;
  door.console.Screen().SetCursorVisible(true);
  s.InputResult.clear();
  const int32_t startSecond = SecondsOfDay(door.clock.Now());
  s.LastKeySecond = startSecond;
  ColourPrint(door, prompt, promptForeground, promptBackground, 0, 0, promptRow, promptColumn, 0, 0,
              0, 1);

  InputEditor editor(door, maxLength, autoReturn,
                     EchoSettings{echoForeground, echoBackground, echo}, s.CursorColumn);
  SecondPacer pacer;
  bool refreshed = false;
  for (;;) {
    CheckTime(door, s.LastKeySecond);
    const int32_t now = SecondsOfDay(door.clock.Now());
    pacer.Observe(now, door.clock.MonotonicMillis());
    if (now % kStatusRefreshSeconds == 0) {
      if (!refreshed) DrawStatusLine(door);
      refreshed = true;
    } else {
      refreshed = false;
    }
    if (s.LocalMode == 0 && door.line.CarrierDropped() != 0) CarrierLost(door);

    // The caller's key and the sysop's key are each taken in full, so neither is lost when
    // both arrive together.
    bool keyArrived = false;
    std::string callerKey = ReadCallerKey(door);
    if (!callerKey.empty()) {
      keyArrived = true;
      if (editor.Take(callerKey) == InputEditor::Outcome::kInputEnds) break;
    }
    std::string localKey = door.console.ReadKey();
    if (!localKey.empty()) {
      keyArrived = true;
      if (editor.Take(localKey) == InputEditor::Outcome::kInputEnds) break;
      s.LastKeySecond = SecondsOfDay(door.clock.Now());
      KeyCode(door, localKey);
      ApplySysopKey(door);
      if (SysopKeyEndsInput(s)) return;
    }

    if (timeoutSeconds != 0 &&
        SecondsSince(startSecond, SecondsOfDay(door.clock.Now())) > std::abs(timeoutSeconds)) {
      s.InputResult = "-1";
      return;
    }
    if (!keyArrived && !CallerBytesWaiting(door)) WaitForKeys(door, pacer);
  }
  editor.Finish();
}

}  // namespace mm
