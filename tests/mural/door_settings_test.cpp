/*
 * Checks that ApplyEnvironmentSettings turns reviewUploads on only when MURAL_REVIEW is exactly
 * "1". Unset, empty, padded, leading-zero or word values all leave it off.
 */
#include "mural/door_settings.h"

#include <gtest/gtest.h>

#include "support/test_door.h"

namespace mm {
namespace {

TEST(DoorSettingsTest, OnlyReviewOneTurnsReviewOn) {
  struct Case {
    const char* value;  // nullptr: not set
    bool review;
  };
  for (const Case& c : {Case{"1", true}, Case{nullptr, false}, Case{"0", false},
                        Case{"", false}, Case{"yes", false}, Case{"01", false},
                        Case{"1 ", false}}) {
    // Names the value under test in any failure message, so a failing row of the loop can be told
    // apart.
    SCOPED_TRACE(c.value ? std::string("MURAL_REVIEW=\"") + c.value + "\"" : "unset");
    test::TestDoor t;
    if (c.value) t.env.Set("MURAL_REVIEW", c.value);
    ApplyEnvironmentSettings(t.door);
    EXPECT_EQ(t.door.settings.reviewUploads, c.review);
  }
}

}  // namespace
}  // namespace mm
