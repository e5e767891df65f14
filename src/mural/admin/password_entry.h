#pragma once
// What the sysop types: a password typed on the terminal without echo, or the first line of
// standard input when that is not a terminal (scripts); an answer typed at the terminal.
#include <string>
#include <string_view>

namespace mm {

// Reads from `fd`; the prompt goes to `promptFd` when `fd` is a terminal. "" at end of input.
std::string ReadSysopPassword(int fd, int promptFd);

// Shows `prompt` on `promptFd` and reads one line from the terminal `fd`, with its echo off
// unless `echo` (the terminal's modes come back, an interrupt included).
std::string AskAtTerminal(int fd, int promptFd, std::string_view prompt, bool echo);

}  // namespace mm
