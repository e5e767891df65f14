#pragma once
// Words for a start-up that failed: which file (as configured and as found on disk) and
// why, for the line after the error line in LINTEL.ERR and for the sysop's standard error.
#include <filesystem>
#include <string>
#include <string_view>

namespace mm {

// What start-up was reading when it failed.
struct StartupStep {
  std::string what;        // "configuration file", "drop file", ...
  std::string configured;  // the name as the command line or configuration gave it
  std::string dosPath;     // the name looked up, tokens replaced
};

// The path a DOS name stands for under `base`: the existing file, else where it would be.
std::filesystem::path PathForMessage(std::string_view dosPath, const std::filesystem::path& base);

// Why `path` could not be used: the system's reason for opening it, "Is a directory", "not a
// regular file", else `fallback` (the error table's text).
std::string ReasonFileFails(const std::filesystem::path& path, std::string_view fallback);

// `drop file "C:\NODE1\DOOR.SYS" (/srv/bbs/node1/door.sys): No such file or directory`
std::string DescribeFailedStep(const StartupStep& step, const std::filesystem::path& base,
                               std::string_view fallbackReason);

// Whether standard error reaches the caller: it is the same file as the board's connection
// on standard input or output, or as `callerDescriptor` when that is open.
bool StandardErrorIsCallerLine(int callerDescriptor = -1);

}  // namespace mm
