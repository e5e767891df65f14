#pragma once
// Galleries made to order for the gallery tool's tests, and the check that every picture and
// uploader record still sits under its own record: each one's text names the record it
// belongs to.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mural/uploader_record.h"

namespace mm::test {

struct GallerySpec {
  const char* label;
  int records;
  std::set<int> missingPictures;
  int voters = 2;
};

inline std::string SlotName(int slot) { return "Art " + std::to_string(slot); }
inline std::string PictureText(const std::string& name) {
  return "\x1b[1;33mpicture of " + name + "\r\n";
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An uploader record that names the record it belongs to.
inline std::string UploaderText(const std::string& name) {
  return "Date: 2026-12-01 21:00:00\r\nUploader: uploader of " + name + "\r\nPicture: 1-0\r\n";
}
inline std::filesystem::path UploaderPath(const std::filesystem::path& dir, std::size_t slot) {
  return dir / "UPLOADERS" / std::to_string(slot);
}

// Record n is named "Art n" with n votes and password "pw"; its picture and its uploader
// record name it.
inline void BuildGallery(const std::filesystem::path& dir, const GallerySpec& spec) {
  std::string gallery, voters;
  std::filesystem::create_directories(dir / "UPLOADERS");
  for (int slot = 1; slot <= spec.records; ++slot) {
    gallery += "\"" + SlotName(slot) + "\",\"pw\",\"" + std::to_string(slot) + "\"\r\n";
    if (spec.missingPictures.count(slot)) {
      std::filesystem::remove(dir / std::to_string(slot));
      std::filesystem::remove(UploaderPath(dir, slot));
    } else {
      WriteAll(dir / std::to_string(slot), PictureText(SlotName(slot)));
      WriteAll(UploaderPath(dir, slot), UploaderText(SlotName(slot)));
    }
  }
  for (int i = 1; i <= spec.voters; ++i) voters += "\"Voter " + std::to_string(i) + "\"\r\n";
  WriteAll(dir / "mural.dat", gallery);
  WriteAll(dir / "voters.dat", voters);
}

// Every file of the folder and its bytes (the lock file aside), to show nothing changed.
inline std::vector<std::pair<std::string, std::string>> FolderContents(
    const std::filesystem::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name == "mural.lck") continue;
    files.emplace_back(name, entry.is_regular_file() ? ReadAll(entry.path()) : "<dir>");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The menu names of mural.dat in order (the first field of each line).
inline std::vector<std::string> RecordNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::istringstream in(ReadAll(dir / "mural.dat"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 1 && line[0] == '"') names.push_back(line.substr(1, line.find('"', 1) - 1));
  }
  return names;
}

// Whether the uploader record of `slot` belongs there: one built above names its record; one
// a door or the tool wrote names the slot's picture, or no picture of the gallery at all (a
// kill between writing it and placing its picture leaves such a one, never believed).
inline bool UploaderRecordFits(const std::filesystem::path& dir,
                               const std::vector<std::string>& names, std::size_t slot) {
  std::string text = ReadAll(UploaderPath(dir, slot));
  if (text.find("Uploader: uploader of ") != std::string::npos) {
    return text == UploaderText(names[slot - 1]);
  }
  auto record = ParseUploaderRecord(text);
  if (!record) return false;
  for (std::size_t other = 1; other <= names.size(); ++other) {
    auto picture = dir / std::to_string(other);
    if (std::filesystem::exists(picture) && record->picture == PictureFingerprint(ReadAll(picture))) {
      return other == slot;
    }
  }
  return true;
}

// "" when every record's picture and uploader record are its own (or absent) and none lies
// past the records; else what is wrong.
inline std::string MisalignedPictures(const std::filesystem::path& dir) {
  auto names = RecordNames(dir);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto path = dir / std::to_string(i + 1);
    if (std::filesystem::exists(path) && ReadAll(path) != PictureText(names[i])) {
      return "picture " + std::to_string(i + 1) + " is not that of " + names[i];
    }
    auto uploader = UploaderPath(dir, i + 1);
    if (std::filesystem::exists(uploader) && !UploaderRecordFits(dir, names, i + 1)) {
      return "uploader record " + std::to_string(i + 1) + " is not that of " + names[i];
    }
  }
  for (std::size_t slot = names.size() + 1; slot <= names.size() + 90; ++slot) {
    if (std::filesystem::exists(dir / std::to_string(slot))) {
      return "picture " + std::to_string(slot) + " has no record";
    }
    if (std::filesystem::exists(UploaderPath(dir, slot))) {
      return "uploader record " + std::to_string(slot) + " has no record";
    }
  }
  return "";
}

}  // namespace mm::test
