#pragma once
// Wrong replace passwords counted per slot across calls and nodes, so guessing is slow
// however many calls it takes: five wrong in a quarter of an hour and the slot takes no
// password for the next quarter of an hour. Kept in the gallery, under its lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "call/door.h"
#include "mural/gallery_files.h"

namespace mm {

inline constexpr std::string_view kPasswordFailuresName = "guesses.dat";
inline constexpr int kFailuresBeforeLockout = 5;
inline constexpr int64_t kLockoutSeconds = 15 * 60;

// The name a slot's failures are kept under: taken from its record (menu name and stored
// password field), so it moves with the record when `remove` shifts slots, and a new
// password or a new upload starts afresh. Not the password itself.
std::string LockoutKey(std::string_view menuName, std::string_view passwordField);

// Seconds on the door's wall clock (local date and time), for comparing readings.
int64_t WallSeconds(const ClockReading& reading);
// The reading `seconds` stands for (the inverse of WallSeconds).
ClockReading WallReading(int64_t seconds);

// When the slot keyed `key` takes passwords again; nullopt when it takes them now.
std::optional<ClockReading> LockedUntil(Door& door, std::string_view key);

enum class PasswordCheck { kOpens, kWrong, kWrongAndNowLocked, kLocked, kNotTried };
struct PasswordCheckResult {
  PasswordCheck check;
  ClockReading lockedUntil;  // kWrongAndNowLocked and kLocked
};
// Under the exclusive gallery lock: a slot that is locked out refuses without trying
// `opens`; otherwise `opens` decides under that lock: true opens, false is a wrong password
// and is counted, nullopt means no password was tried (the slot no longer holds what the
// caller chose). An empty key (no record) counts nothing.
PasswordCheckResult CheckSlotPassword(
    Door& door, std::string_view key,
    const std::function<std::optional<bool>(const GalleryLock&)>& opens);

// Forgets every failure counted under `key` (the sysop gave the slot a new password).
void ClearPasswordFailures(const std::filesystem::path& dir, std::string_view key,
                           const GalleryLock& held);

}  // namespace mm
