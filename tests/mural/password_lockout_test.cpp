#include "mural/password_lockout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mural_test_files.h"
#include "platform/system/door_error.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::WriteText;

// A door whose clock is moved by whole seconds from 23:50 (so the quarter hours cross
// midnight and a month's end).
class PasswordLockoutTest : public ::testing::Test {
 protected:
  void At(int64_t secondsFromStart) {
    t.clock.Set(WallReading(WallSeconds(kStart) + secondsFromStart));
  }
  PasswordCheck Try(bool right = false) {
    return CheckSlotPassword(t.door, key_, [right](const GalleryLock&) { return std::optional<bool>(right); }).check;
  }

  static constexpr ClockReading kStart{2026, 12, 31, 23, 50, 0};
  test::TestDoor t{kStart};
  std::string key_ = LockoutKey("Sunset", "$y$j9T$salt$hash");
};

TEST_F(PasswordLockoutTest, FiveWrongInAQuarterHourLockTheSlotForAQuarterHour) {
  for (int i = 0; i < 4; ++i) {
    At(i * 200);
    EXPECT_EQ(Try(), PasswordCheck::kWrong) << i;
  }
  At(899);
  auto fifth = CheckSlotPassword(t.door, key_, [](const GalleryLock&) { return std::optional<bool>(false); });
  EXPECT_EQ(fifth.check, PasswordCheck::kWrongAndNowLocked);
  EXPECT_EQ(WallSeconds(fifth.lockedUntil), WallSeconds(kStart) + 899 + 900);

  // Locked, even the right password is not tried; another slot is not locked.
  bool tried = false;
  At(899 + 899);
  EXPECT_EQ(CheckSlotPassword(t.door, key_, [&](const GalleryLock&) { return std::optional<bool>(tried = true); }).check,
            PasswordCheck::kLocked);
  EXPECT_FALSE(tried);
  ASSERT_TRUE(LockedUntil(t.door, key_));
  EXPECT_EQ(LockedUntil(t.door, key_)->hour, 0);
  EXPECT_EQ(LockedUntil(t.door, key_)->year, 2027);
  EXPECT_FALSE(LockedUntil(t.door, LockoutKey("Moon", "$y$j9T$salt$hash")));

  // A quarter hour after the fifth, five more tries.
  At(899 + 900);
  EXPECT_FALSE(LockedUntil(t.door, key_));
  EXPECT_EQ(Try(), PasswordCheck::kWrong);
  EXPECT_EQ(Try(true), PasswordCheck::kOpens);
}

TEST_F(PasswordLockoutTest, FailuresSpreadWiderThanAQuarterHourNeverLock) {
  for (int i = 0; i < 12; ++i) {
    At(i * 240);  // a try every four minutes: never five within fifteen
    EXPECT_EQ(Try(), PasswordCheck::kWrong) << i;
  }
}

TEST_F(PasswordLockoutTest, TheSysopsClearingLiftsTheLockAndKeepsOthers) {
  std::string other = LockoutKey("Moon", "moon");
  for (int i = 0; i < 5; ++i) {
    Try();
    CheckSlotPassword(t.door, other, [](const GalleryLock&) { return std::optional<bool>(false); });
  }
  ASSERT_TRUE(LockedUntil(t.door, key_));
  {
    GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
    ClearPasswordFailures(t.dir.path(), key_, lock);
  }
  EXPECT_FALSE(LockedUntil(t.door, key_));
  EXPECT_TRUE(LockedUntil(t.door, other));
}

TEST_F(PasswordLockoutTest, TheKeyFollowsTheRecordAndHoldsNoPassword) {
  EXPECT_NE(LockoutKey("Sunset", "sun"), LockoutKey("Sunset", "moon"));
  EXPECT_NE(LockoutKey("Sun", "set"), LockoutKey("Sunset", ""));
  EXPECT_EQ(LockoutKey("Sunset", "sun"), LockoutKey("Sunset", "sun"));
  EXPECT_EQ(LockoutKey("Sunset", "sun").find("sun"), std::string::npos);
}

// The file is the gallery's: damaged lines are dropped, a link is never followed, and a file
// grown past its cap is read up to it.
TEST_F(PasswordLockoutTest, AHostileFailuresFileNeitherLocksNorLeaks) {
  WriteText(t.dir / "guesses.dat",
            key_ + " x\r\n" + key_ + "\r\n " + key_ + " 5\r\n" + std::string(70000, 'z'));
  EXPECT_FALSE(LockedUntil(t.door, key_));
  EXPECT_EQ(Try(), PasswordCheck::kWrong);
  EXPECT_EQ(test::FileText(t.dir / "guesses.dat"),
            key_ + " " + std::to_string(WallSeconds(kStart)) + "\r\n");

  test::TempDir elsewhere;
  WriteText(elsewhere / "target", "keep");
  std::filesystem::remove(t.dir / "guesses.dat");
  std::filesystem::create_symlink(elsewhere / "target", t.dir / "guesses.dat");
  EXPECT_THROW(LockedUntil(t.door, key_), DoorError);
  EXPECT_EQ(test::FileText(elsewhere / "target"), "keep");
}

}  // namespace
}  // namespace mm
