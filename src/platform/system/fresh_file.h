#pragma once
// Files written into a folder someone else may also write to (a web folder, a backup
// folder): never through whatever already sits at a name. Each file is made under a fresh
// name no one can guess, created exclusively and without following a link, and renamed
// into place, so a link or a FIFO planted at the final name is replaced, never opened.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace mm {

// A file just made in `dir` under a fresh unpredictable name, open for reading and writing;
// removed again when dropped
// before it is committed.
class FreshFile {
 public:
  // Throws DoorError (errno-mapped, `location`) when it cannot be made.
  FreshFile(const std::filesystem::path& dir, int16_t location);
  ~FreshFile();
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  // Flushes and closes the file and renames it to `name` in the folder.
  void CommitAs(std::string_view name);

 private:
  std::filesystem::path dir_, path_;
  int fd_ = -1;
  int16_t location_;
};

// Writes `bytes` as `dir`/`name` through a FreshFile.
void WriteFreshFile(const std::filesystem::path& dir, std::string_view name,
                    std::string_view bytes, int16_t location);

// A name nobody can guess: 32 hex digits from the kernel's random source after `prefix`.
std::string UnguessableName(std::string_view prefix);

}  // namespace mm
