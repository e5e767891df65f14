#pragma once
// Command line of the telnet launcher:
//   muralmaker-telnetd [--port N] [--bind ADDRESS] [--gallery DIR] [--door PROGRAM]
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace mm {

struct LauncherOptions {
  int port = 2323;
  std::string bindAddress = "127.0.0.1";
  std::filesystem::path gallery;  // shared by every caller; default the current directory
  std::filesystem::path door;     // default: muralmaker beside the launcher, else on PATH
};

// The options, or nothing with `error` saying what is wrong. `args` excludes the program name.
std::optional<LauncherOptions> ParseLauncherOptions(std::span<const std::string> args,
                                                    std::string& error);

inline constexpr const char* kLauncherUsage =
    "usage: muralmaker-telnetd [--port N] [--bind ADDRESS] [--gallery DIR] [--door PROGRAM]\n";

}  // namespace mm
