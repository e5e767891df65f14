#pragma once
// A remote call in memory that can run out of time or patience and end in order without
// touching a drop file (GTUSER.BBS is never written back).
#include "lintel/caller_port.h"
#include "support/test_door.h"

namespace mm::test {

inline void MakeRemoteCall(TestDoor& t) {
  t.OpenLine();
  DoorState& s = t.door.state;
  s.ProgramName = "MURALMAKER";
  s.BbsName = "Board";
  s.DropFileKind = kDropGtUser;
  s.CommandLine = "GALLERY.CFG";
  s.TimeLeftNow = 60;
  s.CursorRow = s.CursorColumn = 1;
  ArmCarrierWatch(t.door);
}

}  // namespace mm::test
