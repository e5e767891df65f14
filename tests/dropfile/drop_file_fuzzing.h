#pragma once
// Runs a drop-file reader, and then its writer, on arbitrary bytes. A reader may refuse the
// bytes (DoorError) or end the call (DoorExit); it must never crash, hang or write a file
// it was not asked to write.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dropfile/drop_files.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm::test {

struct FuzzedFormat {
  const char* dropFilePath;
  const char* fileName;  // where the bytes go
};

// USERS.SYS and PCBOARD.SYS share the PCBoard node below: a fixed PCBOARD.DAT and users
// file, with the fuzzed bytes as the drop file.
inline constexpr FuzzedFormat kFuzzedFormats[] = {
    {"DOOR.SYS", "DOOR.SYS"},         {"CALLINFO.BBS", "CALLINFO.BBS"},
    {"DORINFO1.DEF", "DORINFO1.DEF"}, {"SFDOORS.DAT", "SFDOORS.DAT"},
    {"USERINFO.DAT", "USERINFO.DAT"}, {"GTUSER.BBS", "GTUSER.BBS"},
    {"TRIBBS.SYS", "TRIBBS.SYS"},     {"DOOR32.SYS", "DOOR32.SYS"},
    {"PCBOARD.SYS", "PCBOARD.SYS"},   {"USERS.SYS", "USERS.SYS"},
};
inline constexpr std::size_t kFuzzedFormatCount = sizeof kFuzzedFormats / sizeof kFuzzedFormats[0];

class DropFileFuzzer {
 public:
  DropFileFuzzer() {
    std::string dat;
    for (int line = 1; line <= 78; ++line) dat += line == 29 ? "USERS\r\n" : "0\r\n";
    Write("PCBOARD.DAT", dat);
    Write("USERS", std::string(800, ' '));
  }

  // Returns true when the reader accepted the bytes.
  bool Run(std::size_t format, std::string_view bytes) {
    const FuzzedFormat& f = kFuzzedFormats[format % kFuzzedFormatCount];
    Door& door = t_.door;
    door.state = DoorState{};
    door.drop = DropFileMemory{};
    door.state.DropFilePath = f.dropFilePath;
    Write(f.fileName, std::string(bytes));
    if (std::string(f.fileName) == "USERS.SYS")
      Write("PCBOARD.SYS", std::string(bytes.substr(0, 128)));
    if (std::string(f.fileName) == "USERINFO.DAT") {
      Write("DOOR.SYS", std::string(bytes.substr(0, bytes.size() / 2)));
    }
    try {
      ReadDropFile(door);
    } catch (const DoorError&) {
      return false;
    } catch (const DoorExit&) {
      return false;
    }
    try {
      WriteDropFile(door);
    } catch (const DoorError&) {
    }
    return true;
  }

  // Files in the node that no format uses: leftovers of a failed write.
  std::vector<std::string> StrayFiles() const {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(t_.dir.path())) {
      std::string name = entry.path().filename().string();
      bool known = name == "PCBOARD.DAT" || name == "USERS";
      for (const auto& f : kFuzzedFormats) known = known || name == f.fileName;
      if (!known) stray.push_back(name);
    }
    return stray;
  }

 private:
  void Write(const std::string& name, const std::string& bytes) {
    FILE* file = std::fopen((t_.dir / name).c_str(), "wb");
    if (!file) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  TestDoor t_;
};

}  // namespace mm::test
