#include "dropfile/drop_file_io.h"

#include "dropfile/drop_text.h"
#include "platform/system/door_error.h"
#include "platform/system/dos_path.h"
#include "platform/system/text_file.h"

namespace mm {

std::filesystem::path ResolveDropFile(const Door& door, const std::string& dosPath,
                                      int16_t location) {
  auto path = ResolveDosPath(TrimBlanks(dosPath), door.directory);
  if (!path) ThrowDoorError(kFileNotFound, location);
  return *path;
}

std::vector<std::string> ReadDropLines(const Door& door, const std::string& dosPath,
                                       std::size_t count, LineTrim trim, int16_t location) {
  auto lines = ReadDosTextLines(ResolveDropFile(door, dosPath, location), location);
  lines.resize(count);
  if (trim == LineTrim::kTrimmed) {
    for (auto& line : lines) line = TrimBlanks(line);
  }
  return lines;
}

void WriteDropLines(const Door& door, const std::string& dosPath,
                    const std::vector<std::string>& lines, int16_t location) {
  auto path = DosPathForWriting(TrimBlanks(dosPath), door.directory);
  if (!path) ThrowDoorError(kPathNotFound, location);
  WriteDosTextAtomic(*path, lines, location);
}

}  // namespace mm
