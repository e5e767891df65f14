#pragma once
// The password the sysop gives a slot: typed on the terminal without echo, or the first line
// of standard input when that is not a terminal (scripts).
#include <string>

namespace mm {

// Reads from `fd`; the prompt goes to `promptFd` when `fd` is a terminal. "" at end of input.
std::string ReadSysopPassword(int fd, int promptFd);

}  // namespace mm
