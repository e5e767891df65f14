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
  // for at most kEscapeWaitMillis.
  std::string Read(SerialKit& line, Clock& clock);

 private:
  bool Pull(SerialKit& line);
  DecodedKey DecodeFront(bool noMoreComing) const;
  DecodedKey AwaitRest(SerialKit& line, Clock& clock);
  std::string ForAnswer(const std::string& key);

  std::string bytes_;  // received, not yet a whole key
  bool afterCarriageReturn_ = false;
};

}  // namespace mm
