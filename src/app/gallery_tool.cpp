// muralmaker-gallery: the sysop's tool for a gallery folder (see --help).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "export/review_preview.h"
#include "export/web_export.h"
#include "call/door.h"
#include "mural/admin/gallery_tool.h"
#include "mural/admin/password_entry.h"
#include "mural/door_settings.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "muralmaker-gallery " MURAL_VERSION "\n";
    return 0;
  }
  mm::SystemClock clock;
  mm::ProcessEnvironment env;
  mm::SerialKit line;
  mm::LocalConsole console;
  std::error_code ec;
  mm::Door door(clock, env, line, console, std::filesystem::current_path(ec));
  mm::ApplyEnvironmentSettings(door);

  mm::ToolContext context{door, std::cout, std::cerr,
                          [] { return mm::ReadSysopPassword(STDIN_FILENO, STDERR_FILENO); }};
  if (::isatty(STDIN_FILENO)) {
    context.askAtTerminal = [](std::string_view prompt, bool echo) {
      std::cout.flush();
      return mm::AskAtTerminal(STDIN_FILENO, STDERR_FILENO, prompt, echo);
    };
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  auto commands = mm::GalleryCommands();
  commands.push_back(mm::ExportCommand());
  commands.push_back(mm::PreviewCommand());
  int code = mm::RunGalleryTool(args, context, commands);
  std::cout.flush();
  return code;
}
