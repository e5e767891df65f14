/*
 * Reads the door's configuration file whole into lines after resolving its DOS-style path. A
 * missing file is error 53 and one shorter than four lines is error 62. The first line becomes the
 * drop-file path: it is upper-cased, and environment values are put in place of fixed tokens.
 */
#include "lintel/door_config.h"

#include <array>

#include "lintel/command_line.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"
#include "platform/system/text_file.h"

namespace mm {

namespace {

constexpr int16_t kFileNotFound = 53;
constexpr int16_t kInputPastEnd = 62;
constexpr std::size_t kRequiredLines = 4;

struct PathToken {
  const char* token;
  const char* variable;
};
constexpr std::array<PathToken, 4> kPathTokens{{
    {"%PCBDRIVE%", "PCBDRIVE"},
    {"%PCBDIR%", "PCBDIR"},
    {"%PCBNODE%", "PCBNODE"},
    {"%WCNODEID%", "WCNODEID"},
}};

}  // namespace

std::vector<std::string> ReadDoorConfigLines(std::string_view dosPath,
                                             const std::filesystem::path& base) {
  auto path = ResolveDosPath(dosPath, base);
  if (!path) ThrowDoorError(kFileNotFound, 0);
  std::vector<std::string> lines = ReadDosTextLines(*path, 0);
  // Only the minimum count is checked; any lines beyond the fourth are returned as well.
  if (lines.size() < kRequiredLines) ThrowDoorError(kInputPastEnd, 0);
  return lines;
}

std::string FormDropFilePath(std::string_view line, const Environment& env) {
  std::string path = UpperCase(TrimBlanks(line));
  for (const PathToken& t : kPathTokens) {
    std::string_view token = t.token;
    // Only the first occurrence of each token is replaced, and the tokens are tried in table
    // order, so a value that holds a later token gets that token replaced too. The values are put
    // in after upper-casing, so they keep their own case.
    std::size_t at = path.find(token);
    if (at != std::string::npos) path.replace(at, token.size(), env.Get(t.variable).value_or(""));
  }
  return path;
}

}  // namespace mm
