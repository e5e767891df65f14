#pragma once
// What a board and a gallery hold before a call through the real door, and reading them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_process.h"

namespace mm::test {

// A full 52-line DOOR.SYS for a remote caller on COM1 with 60 minutes left. Some lines are
// in the forms the door normalises when it writes the file back (see NormalisedDoorSys).
std::vector<std::string> RemoteDoorSysLines();
// The lines the door writes back for RemoteDoorSysLines() apart from line 19, the minutes
// left at exit.
std::vector<std::string> NormalisedDoorSys(const std::vector<std::string>& lines);
// `boardFile` holds RemoteDoorSysLines() as the door writes them back, and `nodeDir` holds
// nothing but door.sys and mural.cfg: no work file left beside them.
void ExpectRemoteDoorSysWrittenBack(const std::filesystem::path& boardFile,
                                    const std::filesystem::path& nodeDir);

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

// Plays the caller from the start of the call to the main menu's first choice prompt:
// answers the terminal probe when `answerProbe`, passes the intro and declines help.
// False, with what arrived in the failure message, when a screen does not come.
::testing::AssertionResult EnterMainMenu(DoorProcess& door, bool answerProbe = true);
// Waits for `text`, then types `keys`.
::testing::AssertionResult Step(DoorProcess& door, std::string_view text, std::string_view keys);

// A caller's upload from the main menu's prompt to the new slot's name and password.
struct Upload {
  std::string uploadName;  // as typed at "to upload?"
  std::string letter;      // the protocol
  std::vector<std::string> sender;  // the sender's command line, e.g. {"sz", file}
  std::string marker;      // text the received picture shows
  std::string menuName, password;
  std::string accept = "Y";  // the answer to "Is this screen OK"; "" is Enter alone
};
// Types "U" at the menu, sends the file, accepts the picture and names the slot; the door
// then answers with what follows the password. False, with what arrived, when a screen
// does not come or the sender fails.
::testing::AssertionResult UploadFromTheMenu(DoorProcess& door, const Upload& upload);

// Waits until the door has no child process left, i.e. its transfer receiver has ended.
// A sender reads the door's output until it exits, so what the door shows right after a
// transfer may never reach the test; keys typed after this wait reach the door itself.
bool WaitForTransferEnd(const DoorProcess& door, int timeoutMillis = 10000);

// A picture of exactly `size` bytes (a whole number of transfer blocks, so the Xmodem
// padding adds nothing) whose first line shows `marker`, with colours and CP437 blocks.
std::string MakePicture(const std::string& marker, std::size_t size = 1024);

// The private upload folders (".upload-*") in the gallery: those a transfer holds, or left
// behind. The gallery's own folders (UPLOADERS/, UNLISTED/) are not among them.
std::vector<std::string> PrivateUploadFolders(const std::filesystem::path& gallery);

// A text file's lines, CR LF or LF ended.
std::vector<std::string> ReadDosLines(const std::filesystem::path& path);
// Every regular file under `dir` (relative path -> bytes), to show that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir);

}  // namespace mm::test
