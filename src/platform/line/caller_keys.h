#pragma once
// Keys from the caller's terminal, decoded as the local keyboard's are: an escape sequence
// (an arrow, a function key, Home, Delete ...) is one key and never text. An answer takes
// the typed characters, Backspace, Enter and Delete (which erases as Backspace does); every
// other sequence is dropped whole. A line feed is Enter unless it ends a CR LF.
#include <string>

#include "platform/system/clock.h"
#include "platform/pc_codes/key_decoder.h"
#include "platform/line/serial_kit.h"

namespace mm {

class CallerKeys {
 public:
  // The caller's next key: a character ("\b" for Backspace and Delete, "\r" for Enter,
  // "\x1b" for a lone Escape), or "" when none is there. The rest of a sequence is waited
  // for at most kEscapeWaitMillis. Looks at no more than a few hundred bytes, so "" may
  // also mean that more is waiting.
  std::string Read(SerialKit& line, Clock& clock);

 private:
  // Takes the next byte that is not NUL into bytes_; false when none came within `budget`
  // bytes, each of which it spends.
  bool Pull(SerialKit& line, int& budget);
  DecodedKey DecodeFront(bool noMoreComing) const;
  // Pulls the rest of a sequence within `budget`; kIncomplete when the budget ran out first.
  DecodedKey AwaitRest(SerialKit& line, Clock& clock, int& budget);
  std::string ForAnswer(const std::string& key);

  std::string bytes_;  // received, not yet a whole key
  bool afterCarriageReturn_ = false;
};

}  // namespace mm
