#pragma once
// What a board and a gallery hold before a call through the real door, and reading them back.
#include <filesystem>
#include <string>
#include <vector>

#include "support/door_process.h"

namespace mm::test {

// A full 52-line DOOR.SYS for a remote caller on COM1 with 60 minutes left. Some lines are
// in the forms the door normalises when it writes the file back (see NormalisedDoorSys).
std::vector<std::string> RemoteDoorSysLines();
// The lines the door writes back for RemoteDoorSysLines() apart from line 19, the minutes
// left at exit.
std::vector<std::string> NormalisedDoorSys(const std::vector<std::string>& lines);

// Writes `dropLines` as `dropFileName` (spelt as given, e.g. "door.sys") in `boardDir`, and
// the door's configuration file "mural.cfg" beside it, whose first line names the drop file
// in capitals as a DOS board would. Returns the configuration file's path.
std::filesystem::path WriteBoardFiles(const std::filesystem::path& boardDir,
                                      const std::string& dropFileName,
                                      const std::vector<std::string>& dropLines);

// The door started as a board starts it for a caller on the handed-over line
// ("<configuration> /FD"), with the gallery in `galleryDir`.
DoorProcessOptions BoardStart(const std::filesystem::path& configPath,
                              const std::filesystem::path& galleryDir);

struct GallerySlot {
  std::string name, password, votes;
  std::string picture;  // the picture file's bytes; no file when empty
};
// Writes "mural.dat" with one record per slot (slot n is entry n-1) and each picture as "n".
void WriteGallery(const std::filesystem::path& galleryDir, const std::vector<GallerySlot>& slots);

// A text file's lines, CR LF or LF ended.
std::vector<std::string> ReadDosLines(const std::filesystem::path& path);
// Every regular file under `dir` (relative path -> bytes), to show that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir);

}  // namespace mm::test
