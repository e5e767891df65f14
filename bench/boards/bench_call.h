#pragma once
// What the door benchmarks share: a failed step reported with the door's own errors, and
// the caller's way to the number prompt of the view screen.
#include <cstdio>
#include <string_view>

#include "support/door_process.h"

namespace bench {

inline bool Fail(const char* step, const mm::test::DoorProcess& door) {
  std::fprintf(stderr, "door did not reach %s\n%s\n", step, door.StderrText().c_str());
  return false;
}

// `positionReport` answers the terminal probe; its column tells the caller's character set.
inline bool ReachViewPrompt(mm::test::DoorProcess& door,
                            std::string_view positionReport = "\x1b[1;1R") {
  if (!door.Expect("\x1b[6n")) return Fail("the terminal probe", door);
  door.Send(positionReport);
  if (!door.Expect("Press")) return Fail("the intro", door);
  door.Send("\r");
  if (!door.Expect("Do you need help")) return Fail("the help question", door);
  door.Send("N");
  if (!door.Expect("Your Choice? ")) return Fail("the main menu", door);
  door.Send("C");
  if (!door.Expect("Choose a number to view")) return Fail("the number prompt", door);
  return true;
}

}  // namespace bench
