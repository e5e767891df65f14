/*
 * Helpers that set up a board's drop file and a gallery on disk, drive the door through its
 * prompts, and read files back for checking. The interactive helpers chain Step on one
 * DoorProcess, each waiting for a prompt before typing, and return the first failing
 * AssertionResult so the test's message shows what arrived. UploadFromTheMenu expects the door at
 * the main menu's prompt, as EnterMainMenu leaves it. WaitForTransferEnd reads the door's children
 * from /proc, which ties it to Linux.
 */
#include "e2e/e2e_fixtures.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

namespace mm::test {

std::vector<std::string> RemoteDoorSysLines() {
  // 52 entries, where index i is line i + 1; the entries at indices 5, 16 and 19 are in the forms
  // NormalisedDoorSys rewrites.
  return {"COM1:",      "38400",
          "8",          "1",
          "38400",      "y",
          "N",          "N",
          "N",          "Ada Lovelace",
          "London, UK", "555-0100",
          "555-0101",   "ENGINE",
          "50",         "12",
          "12/01/26",   "3600",
          "60",         "gr",
          "24",         "N",
          "1,2,3",      "1",
          "12/31/27",   "42",
          "Z",          "3",
          "7",          "0",
          "9999",       "12/10/15",
          "C:\\BBS",    "C:\\BBS\\GEN",
          "Sysop Sam",  "Ada",
          "00:00",      "Y",
          "Y",          "Y",
          "7",          "0",
          "12/01/26",   "10:00",
          "09:00",      "999",
          "0",          "100",
          "200",        "first call",
          "5",          "9"};
}

std::vector<std::string> NormalisedDoorSys(const std::vector<std::string>& lines) {
  std::vector<std::string> out = lines;
  out[5] = (lines[5] == "Y") ? "Y" : "N";  // only a capital Y means yes
  const std::string& date = lines[16];
  out[16] = date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + date.substr(date.size() - 2);
  std::transform(out[19].begin(), out[19].end(), out[19].begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

void ExpectRemoteDoorSysWrittenBack(const std::filesystem::path& boardFile,
                                    const std::filesystem::path& nodeDir) {
  auto written = ReadDosLines(boardFile);
  auto expected = NormalisedDoorSys(RemoteDoorSysLines());
  // ASSERT returns before the loop indexes lists of different lengths.
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (i == 18) continue;  // the minutes left
    EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
  }
  // The normalised lines differ from the originals, so a file equal to the originals was never
  // rewritten.
  ASSERT_NE(written, RemoteDoorSysLines()) << "not written back";
  // Any file other than door.sys and mural.cfg in the node directory fails.
  for (const auto& entry : std::filesystem::directory_iterator(nodeDir)) {
    EXPECT_TRUE(entry.path().filename() == "door.sys" || entry.path().filename() == "mural.cfg")
        << entry.path();
  }
}

std::filesystem::path WriteBoardFiles(const std::filesystem::path& boardDir,
                                      const std::string& dropFileName,
                                      const std::vector<std::string>& dropLines) {
  std::filesystem::create_directories(boardDir);
  WriteDosLines(boardDir / dropFileName, dropLines);
  std::string dosPath = (boardDir / dropFileName).string();
  // The whole path, directories included, is upper-cased, e.g. "/tmp/b/door.sys" becomes
  // "/TMP/B/DOOR.SYS".
  std::transform(dosPath.begin(), dosPath.end(), dosPath.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  auto config = boardDir / "mural.cfg";
  WriteDosLines(config, {dosPath, "Test Board", "Sam", "Sysop"});
  return config;
}

DoorProcessOptions BoardStart(const std::filesystem::path& configPath,
                              const std::filesystem::path& galleryDir) {
  DoorProcessOptions options;
  options.args = {configPath.string(), "/FD"};
  options.cwd = galleryDir;
  return options;
}

void WriteGallery(const std::filesystem::path& galleryDir, const std::vector<GallerySlot>& slots) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto& slot = slots[i];
    // Each field is wrapped in quotes with no escaping, so a quote inside a field would break the
    // record.
    records.push_back("\"" + slot.name + "\",\"" + slot.password + "\",\"" + slot.votes + "\"");
    if (!slot.picture.empty()) {
      // Slot i's picture is written as file i + 1, in binary so its bytes are stored unchanged.
      std::ofstream(galleryDir / std::to_string(i + 1), std::ios::binary) << slot.picture;
    }
  }
  WriteDosLines(galleryDir / "mural.dat", records);
}

::testing::AssertionResult Step(DoorProcess& door, std::string_view text, std::string_view keys) {
  if (!door.Expect(text)) {
    return ::testing::AssertionFailure() << "no \"" << text << "\" in:\n" << door.SinceMark();
  }
  door.Send(keys);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult UploadFromTheMenu(DoorProcess& door, const Upload& upload) {
  // "U" goes out without waiting, because the door must already be at the menu's prompt.
  door.Send("U");
  if (auto step = Step(door, "to upload?  ", upload.uploadName + "\r"); !step) return step;
  if (auto step = Step(door, "Choose a protocol ", upload.letter + "\r"); !step) return step;
  // Empty keys only wait for the transfer prompt before the sender is started.
  if (auto step = Step(door, "START TRANSFER NOW", ""); !step) return step;
  if (int code = door.RunSender(upload.sender, 20000); code != 0) {
    return ::testing::AssertionFailure() << upload.sender[0] << " exited with " << code;
  }
  // The door's own output after the transfer may be consumed by the sender, so the helper waits
  // for the receiver to end before typing.
  if (!WaitForTransferEnd(door)) return ::testing::AssertionFailure() << "the receiver never ended";
  door.Send("\r");  // past "Transfer complete!"
  // The first pair waits for the marker with no keys, showing that the received picture was
  // displayed.
  for (auto [text, keys] : {std::pair<std::string, std::string>{upload.marker, ""},
                            {"Press (", "\r"},
                            {"Is this screen OK ", upload.accept + "\r"},
                            {"Name you want on the Menu? ", upload.menuName + "\r"},
                            {"Enter a Password ", upload.password + "\r"}}) {
    if (auto step = Step(door, text, keys); !step) return step;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult EnterMainMenu(DoorProcess& door, bool answerProbe) {
  if (answerProbe && !door.AnswerProbe()) {
    return ::testing::AssertionFailure() << "no terminal probe:\n" << door.Output();
  }
  for (auto [text, keys] : {std::pair{"Always available on", ""},
                            {"Press (", "\r"},
                            {"Do you need help? ", "N"},
                            {"Your Choice? ", ""}}) {
    auto step = Step(door, text, keys);
    if (!step) return step;
  }
  return ::testing::AssertionSuccess();
}

bool WaitForTransferEnd(const DoorProcess& door, int timeoutMillis) {
  // Lists the direct children of the door's main thread, separated by spaces; empty or
  // whitespace-only means none are left.
  std::string children =
      "/proc/" + std::to_string(door.pid()) + "/task/" + std::to_string(door.pid()) + "/children";
  // Polls every 20 ms and counts sleep time toward the time-out.
  for (int waited = 0; waited < timeoutMillis; waited += 20) {
    std::string list = ReadFileBytes(children);
    if (list.find_first_not_of(" \n") == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string MakePicture(const std::string& marker, std::size_t size) {
  std::string picture = "\x1b[1;33m" + marker + "\x1b[0m\r\n";
  // Each row adds 5 + 60 + 2 = 67 bytes, and rows stop once fewer than 80 remain, so after any row
  // the picture is at least 13 bytes short of `size`, which leaves room for the padding.
  for (int row = 0; picture.size() + 80 < size; ++row) {
    picture += "\x1b[3" + std::to_string(row % 8) + "m";
    for (int column = 0; column < 60; ++column) {
      // Adding the row to the column shifts the four-byte pattern by one on each row.
      picture += static_cast<char>(0xB0 + (row + column) % 4);
    }
    picture += "\r\n";
  }
  // Spaces fill up to two bytes short of `size`, and the final CR LF makes it exact.
  picture += std::string(size - picture.size() - 2, ' ') + "\r\n";
  return picture;
}

std::vector<std::string> ReadDosLines(const std::filesystem::path& path) {
  std::istringstream in(ReadFileBytes(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Stripping a trailing CR lets CR LF and LF files read alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> PrivateUploadFolders(const std::filesystem::path& gallery) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(gallery)) {
    std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.starts_with(".upload-")) names.push_back(name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(std::filesystem::relative(entry.path(), dir).string(),
                       ReadFileBytes(entry.path()));
  }
  // Sorting by path makes two snapshots comparable whatever order the directory walk took.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace mm::test
