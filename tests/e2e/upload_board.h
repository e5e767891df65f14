#pragma once
// A board ready for upload calls: a gallery of two slots (Sunset, password "sun", 2 votes;
// Moon, "moon", 4 votes), a DOOR.SYS for a remote caller, and an outbox of the files the
// caller sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/e2e_fixtures.h"
#include "support/temp_dir.h"

namespace mm::test {

class UploadBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    std::filesystem::create_directories(outbox());
    WriteGallery(gallery(), {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"},
                             {"Moon", "moon", "4", "MOON-PICTURE\r\n"}});
    config_ = WriteBoardFiles(dir_ / "board", "door.sys", RemoteDoorSysLines());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  std::filesystem::path outbox() const { return dir_ / "outbox"; }
  // A file on the caller's side, ready to send.
  std::filesystem::path Outgoing(const std::string& name, const std::string& bytes) {
    auto path = outbox() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  TempDir dir_;
  std::filesystem::path config_;
};

}  // namespace mm::test
