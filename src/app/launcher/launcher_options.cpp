/*
 * Turns the launcher's arguments into LauncherOptions. Every flag except --help takes the
 * following argument as its value. The numeric flags are range-checked through a table of member
 * pointers. After the loop the gallery is made absolute and must be a directory, and the door
 * program gets its default. The first problem stops parsing, and `error` describes it.
 */
#include "app/launcher/launcher_options.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <charconv>
#include <system_error>

namespace mm {
namespace {

// Looks for the door next to the launcher's own executable through /proc/self/exe. If that link
// cannot be read, or no executable is found there, it returns the bare name so that execvp
// searches PATH.
std::filesystem::path DefaultDoor() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = self.parent_path() / "muralmaker";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "muralmaker";
}

bool ParseNumber(const std::string& text, int lowest, int highest, int& number) {
  int value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must use up the whole text and must not overflow, so "12x", "" and "99999999999"
  // all fail; `number` keeps its old value on failure.
  if (err != std::errc() || end != text.data() + text.size() || value < lowest || value > highest) {
    return false;
  }
  number = value;
  return true;
}

struct CountOption {
  const char* flag;
  // A pointer to an int member, so one loop can set any of the four fields through options.*field.
  int LauncherOptions::*field;
  int lowest;
  int highest;
};

constexpr CountOption kCountOptions[] = {
    {"--port", &LauncherOptions::port, 0, 65535},
    {"--max-calls", &LauncherOptions::maxCalls, 1, 1000},
    {"--max-per-address", &LauncherOptions::maxCallsPerAddress, 1, 1000},
    {"--name-timeout", &LauncherOptions::nameTimeoutSeconds, 1, 3600},
};

const CountOption* FindCountOption(const std::string& flag) {
  for (const CountOption& option : kCountOptions) {
    if (flag == option.flag) return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<LauncherOptions> ParseLauncherOptions(std::span<const std::string> args,
                                                    std::string& error) {
  LauncherOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // --help returns at once, so later arguments and the gallery check are skipped.
    if (flag == "--help") {
      options.showHelp = true;
      return options;
    }
    // A final argument other than --help has no value after it. An unknown flag in last place also
    // ends up here, which is why the message names both cases.
    if (i + 1 >= args.size()) {
      error = "missing value or unknown option: " + flag;
      return std::nullopt;
    }
    // The value is taken even if it starts with "--": for "--port --help", --help is reported as a
    // bad number.
    const std::string& value = args[++i];
    if (const CountOption* count = FindCountOption(flag)) {
      if (!ParseNumber(value, count->lowest, count->highest, options.*(count->field))) {
        error = flag + " takes a number from " + std::to_string(count->lowest) + " to " +
                std::to_string(count->highest) + ": " + value;
        return std::nullopt;
      }
    } else if (flag == "--bind") {
      in_addr address{};
      if (::inet_pton(AF_INET, value.c_str(), &address) != 1) {
        error = "not an IPv4 address: " + value;
        return std::nullopt;
      }
      options.bindAddress = value;
    } else if (flag == "--gallery") {
      options.gallery = value;
    } else if (flag == "--door") {
      options.door = value;
    } else {
      error = "unknown option: " + flag;
      return std::nullopt;
    }
  }
  std::error_code ec;
  // An empty gallery means the current directory; if that lookup fails, the path stays empty and
  // the is_directory check below rejects it.
  if (options.gallery.empty()) options.gallery = std::filesystem::current_path(ec);
  options.gallery = std::filesystem::absolute(options.gallery, ec);
  if (!std::filesystem::is_directory(options.gallery, ec)) {
    error = "not a directory: " + options.gallery.string();
    return std::nullopt;
  }
  if (options.door.empty()) options.door = DefaultDoor();
  // The door starts in the gallery directory, so a relative path is fixed here.
  if (options.door.has_parent_path()) options.door = std::filesystem::absolute(options.door, ec);
  return options;
}

}  // namespace mm
