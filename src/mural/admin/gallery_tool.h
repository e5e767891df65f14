#pragma once
// The sysop's gallery tool: commands on a gallery folder, each under the gallery lock the
// door takes, with the door's own safe writes.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "call/door.h"

namespace mm {

struct ToolContext {
  Door& door;  // its directory is the gallery folder
  std::ostream& out;
  std::ostream& err;
  // A password from a script: the first line of standard input.
  std::function<std::string()> readPassword;
  // Set when the sysop sits at a terminal: shows `prompt` and returns the line typed, echoed
  // or not. Then a removal is confirmed first and a new password is typed twice.
  std::function<std::string(std::string_view prompt, bool echo)> askAtTerminal = {};
};

struct ToolCommand {
  std::string_view name;
  std::string_view usage;    // the arguments after the name
  std::string_view summary;  // one line for the tool's help
  std::string_view help;     // the command's own help
  std::size_t minArgs, maxArgs;
  // Throws ToolFailure (or DoorError) with nothing changed when it cannot do its job.
  std::function<int(ToolContext&, const std::vector<std::string>&)> run;
  // Looks at the gallery as it is found, before the start-up recovery every other command
  // runs first (as a door's start does).
  bool asFound = false;
};

// list, show, remove, reset-votes, password, add, pending, approve, reject, log, backup, check.
std::vector<ToolCommand> GalleryCommands();

// Runs one command line (without the program name): "[--dir DIR] COMMAND [ARGS]" or
// "--help". Returns the exit code: 0 done, 1 with one line on `err` saying why not.
int RunGalleryTool(const std::vector<std::string>& args, ToolContext& context,
                   const std::vector<ToolCommand>& commands);

// A slot number argument; ToolFailure when it is none.
int SlotArgument(const std::string& text);

}  // namespace mm
