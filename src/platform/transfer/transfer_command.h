#pragma once
// Turns the transfer command line the door forms ("dsz port 2 pB4096 rx -c SUNSET> NUL")
// into the argument list of lrzsz's receiver, so that text stays the one description of
// what runs. Only the three forms the door writes are understood; anything else is refused
// rather than passed through, and no word of the text ever reaches a shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mm {

struct ReceiverInvocation {
  char protocol = 0;              // 'X', 'Y' or 'Z'
  std::string fileName;           // the name in the command text, checked to be a plain name
  std::vector<std::string> argv;  // argv[0] is the receiver, looked up on PATH
  bool discardMessages = false;   // "> NUL": the receiver's own messages go to /dev/null
};

// The receiver's arguments for a command text, or nothing when the text is not one of the
// forms the door writes or the file name is not 1 to 8 letters, digits, "_" or "-".
// The receiver always runs restricted (-R twice: no paths outside its directory, no
// overwriting, no subdirectories, no hidden files, no remote commands).
std::optional<ReceiverInvocation> ReceiverArguments(std::string_view commandText);

}  // namespace mm
