#pragma once
// Another process's resident memory as /proc shows it, and its peak over a run, sampled from
// a thread of its own.
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace mm::test {

// VmRSS of `pid` in KiB; -1 once it is gone (or a zombie).
inline long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Whether the memory figures mean anything: a sanitizer's shadow memory swamps them.
inline constexpr bool kMemoryMeasurable =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    false;
#else
    true;
#endif

class PeakResidentWatch {
 public:
  explicit PeakResidentWatch(pid_t pid)
      : first_(ResidentKiB(pid)), peak_(first_), thread_([this, pid] {
          while (running_) {
            peak_ = std::max(peak_.load(), ResidentKiB(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~PeakResidentWatch() { Stop(); }
  PeakResidentWatch(const PeakResidentWatch&) = delete;
  PeakResidentWatch& operator=(const PeakResidentWatch&) = delete;

  void Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  double FirstMiB() const { return static_cast<double>(first_) / 1024; }
  double PeakMiB() const { return static_cast<double>(peak_.load()) / 1024; }

 private:
  long first_;
  std::atomic<long> peak_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

}  // namespace mm::test
