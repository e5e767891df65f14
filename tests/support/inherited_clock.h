#pragma once
// A test run started under libfaketime (a set time of day for the whole suite) hands its
// clock on to the programs a test starts with an environment of its own, unless the test
// sets their clock itself: the door then lives at the hour the run was set to.
#include <cstdlib>
#include <string>
#include <vector>

namespace mm::test {

inline std::vector<std::string> InheritedClockSettings() {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::string(preload).find("faketime") == std::string::npos) return {};
  std::vector<std::string> settings;
  for (const char* name : {"LD_PRELOAD", "FAKETIME", "FAKETIME_NO_CACHE",
                           "FAKETIME_DONT_FAKE_MONOTONIC", "FAKETIME_TIMESTAMP_FILE"}) {
    if (const char* value = std::getenv(name)) settings.push_back(std::string(name) + "=" + value);
  }
  return settings;
}

}  // namespace mm::test
