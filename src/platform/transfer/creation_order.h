#pragma once
// Which entry appeared first in a folder, told by the kernel as entries are made: file times
// are too coarse to order a batch whose files arrive within one tick, and inode numbers are
// reused.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace mm {

// One watch at a time: the process's watches share one kernel instance, and reading one
// passes over what the others were told.
class CreationOrder {
 public:
  // Starts watching `directory`; entries made before this are not seen.
  explicit CreationOrder(const std::filesystem::path& directory);
  ~CreationOrder();
  CreationOrder(const CreationOrder&) = delete;
  CreationOrder& operator=(const CreationOrder&) = delete;

  // The name of the first entry created or moved in since the watch began; nullopt when the
  // kernel could not watch or lost count.
  std::optional<std::string> First();
  // How many entries were created or moved in since the watch began; nullopt when the kernel
  // could not watch or lost count.
  std::optional<std::size_t> Made();
  // Readable when the kernel has news of the folder; -1 when it cannot watch.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;  // the process's one inotify instance, not this watch's own
  int wd_ = -1;
  bool lost_ = false;
  std::optional<std::string> first_;
  std::size_t made_ = 0;

  // Takes in what the kernel has told so far.
  void ReadEvents();
};

}  // namespace mm
