#pragma once
// Command line of the telnet launcher; see kLauncherUsage.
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
  int maxCalls = 16;              // calls at once, counting callers still typing their name
  int maxCallsPerAddress = 4;     // of those, from one peer address
  int nameTimeoutSeconds = 60;    // a caller who gives no name by then is let go
  bool showHelp = false;
};

// The options, or nothing with `error` saying what is wrong. `args` excludes the program name.
std::optional<LauncherOptions> ParseLauncherOptions(std::span<const std::string> args,
                                                    std::string& error);

inline constexpr const char* kLauncherUsage =
    "usage: muralmaker-telnetd [--port N] [--bind ADDRESS] [--gallery DIR] [--door PROGRAM]\n"
    "                          [--max-calls N] [--max-per-address N] [--name-timeout SECONDS]\n";

inline constexpr const char* kLauncherHelp =
    "Lets anyone try the MURALMAKER door with a telnet client, no board needed. Each caller\n"
    "types a name (callers name themselves: nothing is checked, so this is a way to try the\n"
    "door, not a board), gets a private node folder with a DOOR32.SYS, and the door runs on\n"
    "the socket in the shared gallery folder.\n"
    "\n"
    "  --port N               TCP port to listen on (default 2323)\n"
    "  --bind ADDRESS         IPv4 address to listen on (default 127.0.0.1)\n"
    "  --gallery DIR          the gallery folder, the door's current directory (default .)\n"
    "  --door PROGRAM         the door (default: muralmaker beside this program)\n"
    "  --max-calls N          calls at once, callers typing their name included (default 16)\n"
    "  --max-per-address N    calls at once from one peer address (default 4)\n"
    "  --name-timeout SECONDS a caller who types no name by then is let go (default 60)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "A caller over a limit is told \"all lines are busy\" and let go. Standard error gets one\n"
    "line when a call starts (time, node, peer address, name) and one when it ends (its\n"
    "duration and how it ended). SIGTERM, SIGINT or SIGHUP ends the launcher and every call.\n";

}  // namespace mm
