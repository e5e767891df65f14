#pragma once
// Runs the real muralmaker-gallery on a folder, as a sysop would from a shell or cron.
#include <string>
#include <vector>

#include "support/build_paths.h"
#include "support/door_process.h"

namespace mm::test {

inline std::string GalleryToolBinary() {
  return std::string(mm::test::BinaryDir()) + "/muralmaker-gallery";
}

struct ToolResult {
  int code = -1;
  std::string out, err;
};

inline DoorProcessOptions GalleryToolOptions(const std::filesystem::path& dir,
                                             std::vector<std::string> args) {
  DoorProcessOptions options;
  options.program = GalleryToolBinary();
  options.args = {"--dir", dir.string()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.cwd = dir;
  return options;
}

// `input` is standard input (a pipe, so a password is its first line).
inline ToolResult RunGalleryTool(DoorProcessOptions options, const std::string& input = "",
                                 int timeoutMillis = 60000) {
  DoorProcess tool(std::move(options));
  if (!input.empty()) tool.Send(input);
  tool.HangUp();
  ToolResult result;
  result.code = tool.WaitExit(timeoutMillis);
  result.out = tool.Output();
  result.err = tool.StderrText();
  return result;
}

inline ToolResult RunGalleryTool(const std::filesystem::path& dir, std::vector<std::string> args,
                                 const std::string& input = "", int timeoutMillis = 60000) {
  return RunGalleryTool(GalleryToolOptions(dir, std::move(args)), input, timeoutMillis);
}

}  // namespace mm::test
