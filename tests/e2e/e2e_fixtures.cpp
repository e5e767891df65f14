#include "e2e/e2e_fixtures.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace mm::test {

std::vector<std::string> RemoteDoorSysLines() {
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

std::filesystem::path WriteBoardFiles(const std::filesystem::path& boardDir,
                                      const std::string& dropFileName,
                                      const std::vector<std::string>& dropLines) {
  std::filesystem::create_directories(boardDir);
  WriteDosLines(boardDir / dropFileName, dropLines);
  std::string dosPath = (boardDir / dropFileName).string();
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
    records.push_back("\"" + slot.name + "\",\"" + slot.password + "\",\"" + slot.votes + "\"");
    if (!slot.picture.empty()) {
      std::ofstream(galleryDir / std::to_string(i + 1), std::ios::binary) << slot.picture;
    }
  }
  WriteDosLines(galleryDir / "mural.dat", records);
}

std::vector<std::string> ReadDosLines(const std::filesystem::path& path) {
  std::istringstream in(ReadFileBytes(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(std::filesystem::relative(entry.path(), dir).string(),
                       ReadFileBytes(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace mm::test
