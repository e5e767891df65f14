#pragma once
// What the clock-bound transfer tests share: a sender that keeps a transfer running for
// many seconds, and a door whose clock is set or sped up through libfaketime.
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/door_process.h"

namespace mm::test {

// sz whose bytes go out slowly (about 150 KB/s), so a transfer of a few megabytes is still
// running many seconds later. It ends with sz.
inline std::vector<std::string> SlowSender(const std::filesystem::path& file) {
  return {"sh", "-c",
          "sz -q \"$0\" | { while :; do"
          "  n=$(dd bs=4096 count=1 2>&1 >&3 | head -n 1);"
          "  case \"$n\" in 0+0*) exit ;; esac; sleep 0.02;"
          " done; } 3>&1",
          file.string()};
}

// The door under libfaketime with `setting` (its FAKETIME value). The sanitizers' runtime
// must not insist on coming first.
inline DoorProcessOptions UnderFakeTime(DoorProcessOptions options, const std::string& setting) {
  options.env["LD_PRELOAD"] = "/usr/$LIB/faketime/libfaketime.so.1";
  options.env["FAKETIME"] = setting;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return options;
}

// The door's clock started ten seconds before a minute ends, so a call with two minutes
// left runs out of time ten seconds in. (A faster clock would also hurry the receiver's
// own waits.)
inline DoorProcessOptions TenSecondsBeforeAMinute(DoorProcessOptions options) {
  return UnderFakeTime(std::move(options), "@2026-12-01 10:00:50");
}

// Ten times as fast: waits of a minute pass in six seconds.
inline DoorProcessOptions TenTimesFaster(DoorProcessOptions options) {
  return UnderFakeTime(std::move(options), "+0 x10");
}

// The door's wall clock set from `offsetFile` (a FAKETIME value such as "+300"), read
// afresh on every look, so a test can move the time of day while the door runs. Waits and
// time-outs that run on the monotonic clock are left alone.
inline DoorProcessOptions UnderMovableClock(DoorProcessOptions options,
                                            const std::filesystem::path& offsetFile) {
  options = UnderFakeTime(std::move(options), "");
  options.env.erase("FAKETIME");
  options.env["FAKETIME_TIMESTAMP_FILE"] = offsetFile.string();
  options.env["FAKETIME_NO_CACHE"] = "1";
  options.env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1";
  return options;
}

// Waits until process `pid` has ended (a zombie not yet reaped) without reading anything
// from it, as a caller who has stopped reading would. False on time-out.
inline bool EndsUnread(pid_t pid, int timeoutMillis) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z")) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace mm::test
