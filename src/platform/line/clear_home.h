#pragma once
// A PC's ANSI console homes the cursor when it clears the screen (ESC [ 2 J); xterm-family
// terminals leave it where it was, so the next screen would start wherever the last ended.
// Every clear sent to the caller is followed by a home (ESC [ H), which changes nothing on a
// terminal that homes by itself.
#include <cstddef>
#include <string>

namespace mm {

class ClearHome {
 public:
  // Puts a home after every clear in `bytes`, also after one split between two sends.
  void Apply(std::string& bytes);

 private:
  std::size_t matched_ = 0;  // bytes of a clear seen at the end of the last send
};

}  // namespace mm
