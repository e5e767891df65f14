// muralmaker-telnetd: try the door with any telnet client.
#include <cstdio>
#include <string>
#include <vector>

#include "app/launcher/launcher_options.h"
#include "app/launcher/launcher_server.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --version is honoured only when it is the sole argument; in any other position it is passed to
  // the option parser like every other word.
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("muralmaker-telnetd " MURAL_VERSION);
    return 0;
  }
  std::string error;
  auto options = mm::ParseLauncherOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "muralmaker-telnetd: %s\n%s", error.c_str(), mm::kLauncherUsage);
    // A bad command line exits with 2, after printing the parser's error and the usage text, so it
    // can be told apart from a failure to listen, which exits with 1.
    return 2;
  }
  if (options->showHelp) {
    std::fputs(mm::kLauncherUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(mm::kLauncherHelp, stdout);
    return 0;
  }
  mm::Launcher launcher(*options);
  if (!launcher.Listen(error)) {
    std::fprintf(stderr, "muralmaker-telnetd: %s\n", error.c_str());
    return 1;
  }
  // The port is read from the launcher after Listen has succeeded, not from the options.
  std::fprintf(stderr,
               "muralmaker-telnetd: listening on %s port %d, gallery %s, at most %d calls "
               "(%d from one address)\n",
               options->bindAddress.c_str(), launcher.Port(), options->gallery.c_str(),
               options->maxCalls, options->maxCallsPerAddress);
  // Whatever Serve returns becomes the program's exit status.
  return launcher.Serve();
}
