/*
 * Tests ResolveDosPath and DosPathForWriting against a temporary tree holding Pcb/node1/door.sys
 * and mural.dat. Resolution accepts backslashes or slashes, doubled separators and a drive prefix.
 * It matches each component without regard to case and returns the spelling found on disk; a
 * missing component gives no result. For writing, existing components keep their disk spelling and
 * a new last name keeps the given one. A missing directory or an empty path gives no result.
 */
#include "platform/system/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace mm {
namespace {

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Pcb" / "node1");
    std::ofstream(dir.path() / "Pcb" / "node1" / "door.sys") << "x";
    std::ofstream(dir.path() / "mural.dat") << "";
  }
  test::TempDir dir;
};

TEST_F(DosPathTest, ComponentsMatchWithoutRegardToCase) {
  const char* spellings[] = {"PCB\\NODE1\\DOOR.SYS", "pcb/node1/door.sys", "C:PCB\\Node1\\Door.Sys",
                             "PCB\\\\NODE1\\DOOR.SYS"};
  for (const char* dosPath : spellings) {
    auto resolved = ResolveDosPath(dosPath, dir.path());
    ASSERT_TRUE(resolved) << dosPath;
    EXPECT_EQ(*resolved, dir.path() / "Pcb" / "node1" / "door.sys") << dosPath;
  }
  // An absolute path behind a drive prefix ignores the base, which here does not exist.
  std::string absolute = "C:" + (dir.path() / "PCB" / "NODE1" / "DOOR.SYS").string();
  EXPECT_EQ(ResolveDosPath(absolute, "/nowhere"), dir.path() / "Pcb" / "node1" / "door.sys");
}

TEST_F(DosPathTest, MissingComponentsAreNotFound) {
  EXPECT_FALSE(ResolveDosPath("PCB\\NODE2\\DOOR.SYS", dir.path()));
  EXPECT_FALSE(ResolveDosPath("DOOR.SYS", dir.path()));
}

TEST_F(DosPathTest, WritingKeepsAnExistingSpellingOrUsesTheGivenOne) {
  EXPECT_EQ(DosPathForWriting("MURAL.DAT", dir.path()), dir.path() / "mural.dat");
  EXPECT_EQ(DosPathForWriting("pcb\\NODE1\\Voters.dat", dir.path()),
            dir.path() / "Pcb" / "node1" / "Voters.dat");
  EXPECT_FALSE(DosPathForWriting("NOPE\\X", dir.path()));
  EXPECT_FALSE(DosPathForWriting("", dir.path()));
}

}  // namespace
}  // namespace mm
