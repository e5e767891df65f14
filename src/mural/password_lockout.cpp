#include "mural/password_lockout.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "mural/call_gallery_lock.h"
#include "platform/system/door_error.h"
#include "platform/system/file_reading.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr std::string_view kWorkFileName = "guesses.tmp";
// Five failures a quarter of an hour apart at most, for a lockout of a quarter of an hour:
// nothing older than two quarters can matter. The cap is far past what that leaves.
constexpr int64_t kKeptSeconds = 2 * kLockoutSeconds;
constexpr ReadRule kFailuresRule{std::size_t{64} << 10, Links::kRefuse, PastCap::kCut};

struct Failure {
  std::string key;
  int64_t when = 0;
};

std::filesystem::path FailuresFile(const std::filesystem::path& dir) {
  return GalleryPath(dir, kPasswordFailuresName);
}

// One "key seconds" line per wrong password; a line in any other form is dropped.
std::vector<Failure> ReadFailures(const std::filesystem::path& dir) {
  auto path = FailuresFile(dir);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
  std::vector<Failure> failures;
  for (const auto& line : SplitDosText(ReadRegularFile(path, kFailuresRule, kLocPasswordFailures))) {
    auto blank = line.find(' ');
    if (blank == 0 || blank == std::string::npos) continue;
    Failure failure{line.substr(0, blank)};
    const char* first = line.data() + blank + 1;
    const char* last = line.data() + line.size();
    auto [end, error] = std::from_chars(first, last, failure.when);
    if (error == std::errc() && end == last) failures.push_back(std::move(failure));
  }
  return failures;
}

void StoreFailures(const std::filesystem::path& dir, const std::vector<Failure>& failures) {
  std::string bytes;
  for (const auto& f : failures) bytes += f.key + " " + std::to_string(f.when) + "\r\n";
  ReplaceFileVia(GalleryPath(dir, kWorkFileName), FailuresFile(dir), bytes, kLocPasswordFailures);
}

void ForgetOldFailures(std::vector<Failure>& failures, int64_t now) {
  std::erase_if(failures, [now](const Failure& f) {
    return now - f.when >= kKeptSeconds || f.when - now >= kKeptSeconds;
  });
}

// The end of the lockout the failures under `key` put the slot in at `now`, if any: the
// latest failure ends a run of five within a quarter of an hour, and is less than a
// quarter of an hour old.
std::optional<int64_t> LockoutEnd(const std::vector<Failure>& failures, std::string_view key,
                                  int64_t now) {
  std::vector<int64_t> times;
  for (const auto& f : failures) {
    if (f.key == key) times.push_back(f.when);
  }
  if (times.empty()) return std::nullopt;
  int64_t latest = *std::max_element(times.begin(), times.end());
  if (now - latest >= kLockoutSeconds) return std::nullopt;
  auto inRun = std::count_if(times.begin(), times.end(), [latest](int64_t t) {
    return t <= latest && latest - t < kLockoutSeconds;
  });
  if (inRun < kFailuresBeforeLockout) return std::nullopt;
  return latest + kLockoutSeconds;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t yearOfEra = year - era * 400;
  int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string LockoutKey(std::string_view menuName, std::string_view passwordField) {
  // FNV-1a: stable from build to build, and the key never holds the field it came from.
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](std::string_view bytes) {
    for (unsigned char c : bytes) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
  };
  mix(menuName);
  mix(std::string_view("\0", 1));
  mix(passwordField);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

int64_t WallSeconds(const ClockReading& r) {
  return DaysFromCivil(r.year, r.month, r.day) * 86400 + r.hour * 3600 + r.minute * 60 + r.second;
}

ClockReading WallReading(int64_t seconds) {
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t inDay = seconds - days * 86400;
  // The inverse of DaysFromCivil.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t dayOfEra = z - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t mp = (5 * dayOfYear + 2) / 153;
  ClockReading r;
  r.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  r.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  r.year = static_cast<int>(yearOfEra + era * 400 + (r.month <= 2));
  r.hour = static_cast<int>(inDay / 3600);
  r.minute = static_cast<int>(inDay / 60 % 60);
  r.second = static_cast<int>(inDay % 60);
  return r;
}

std::optional<ClockReading> LockedUntil(Door& door, std::string_view key) {
  if (key.empty()) return std::nullopt;
  std::vector<Failure> failures;
  {
    GalleryLock lock = LockGalleryForCall(door, GalleryLock::kShared);
    failures = ReadFailures(door.directory);
  }
  auto end = LockoutEnd(failures, key, WallSeconds(door.clock.Now()));
  if (!end) return std::nullopt;
  return WallReading(*end);
}

PasswordCheckResult CheckSlotPassword(
    Door& door, std::string_view key,
    const std::function<std::optional<bool>(const GalleryLock&)>& opens) {
  // The whole check runs under one exclusive lock, so callers on several nodes at once
  // still share the five tries.
  GalleryLock lock = LockGalleryForCall(door, GalleryLock::kExclusive);
  std::vector<Failure> failures;
  const int64_t now = WallSeconds(door.clock.Now());
  if (!key.empty()) {
    failures = ReadFailures(door.directory);
    if (auto end = LockoutEnd(failures, key, now)) {
      return {PasswordCheck::kLocked, WallReading(*end)};
    }
  }
  const std::optional<bool> opened = opens(lock);
  if (!opened) return {PasswordCheck::kNotTried, {}};
  if (*opened) return {PasswordCheck::kOpens, {}};
  if (key.empty()) return {PasswordCheck::kWrong, {}};
  failures.push_back({std::string(key), now});
  auto end = LockoutEnd(failures, key, now);
  ForgetOldFailures(failures, now);
  StoreFailures(door.directory, failures);
  if (!end) return {PasswordCheck::kWrong, {}};
  return {PasswordCheck::kWrongAndNowLocked, WallReading(*end)};
}

void ClearPasswordFailures(const std::filesystem::path& dir, std::string_view key,
                           const GalleryLock&) {
  auto failures = ReadFailures(dir);
  if (std::erase_if(failures, [key](const Failure& f) { return f.key == key; }) == 0) return;
  StoreFailures(dir, failures);
}

}  // namespace mm
