// Callers on a terminal line (a pty) who stop reading part way through a megabyte picture,
// at several places in it, on the two ways a board hands a terminal over: standard input
// and output with "/FD", and a DOOR32.SYS serial descriptor. The door lets go at the stall
// limit, or at the time limit when that comes first, ends in order, and leaves the board's
// terminal as it found it: modes and file flags. Each prints the figures the reliability
// table quotes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e/call_clock.h"
#include "e2e/pty_door.h"
#include "lintel/door_sys_fixture.h"
#include "reliability/scripted_caller.h"
#include "reliability/spinning_picture.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr int kHandoverFd = 7;

enum class Handover { kStdio, kDoor32Serial };

const char* HandoverName(Handover handover) {
  return handover == Handover::kStdio ? "/FD" : "DOOR32.SYS serial";
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// One node of the board, its caller on a pty who stops reading `stopAfter` bytes into the
// picture.
class TerminalCaller {
 public:
  TerminalCaller(const fs::path& gallery, const fs::path& node, Handover handover,
                 std::size_t stopAfter, int minutesLeft, const std::map<std::string, std::string>& env)
      : node_(node), handover_(handover), stopAfter_(stopAfter) {
    fs::create_directories(node);
    std::string dropFile;
    if (handover == Handover::kStdio) {
      auto lines = RemoteDoorSysLines();
      lines[17] = std::to_string(minutesLeft * 60);
      lines[18] = std::to_string(minutesLeft);
      WriteDoorSys(node / "door.sys", lines);
      dropFile = (node / "door.sys").string();
    } else {
      WriteDosLines(node / "door32.sys", {"1", std::to_string(kHandoverFd), "38400", "Test BBS",
                                          "7", "Joe Sample", "JoeS", "50",
                                          std::to_string(minutesLeft), "1", "1"});
      dropFile = (node / "door32.sys").string();
    }
    WriteDosLines(node / "node.cfg", {dropFile, "The Mural Board", "Grace", "Hopper"});
    dropBefore_ = ReadFileBytes(dropFile);
    PtyDoorOptions options{.env = env, .boardKeepsItsEnd = true};
    options.args = {(node / "node.cfg").string()};
    if (handover == Handover::kStdio) {
      options.args.push_back("/FD");
    } else {
      options.handoverFd = kHandoverFd;
    }
    door_ = std::make_unique<PtyDoor>(gallery, options);
    flagsBefore_ = fcntl(door_->BoardEnd(), F_GETFL);
  }

  PtyDoor& door() { return *door_; }
  std::string Name() const {
    return std::string(HandoverName(handover_)) + ", stopped after " +
           std::to_string(stopAfter_) + " bytes";
  }

  ::testing::AssertionResult ReachPictureChoice() {
    for (auto [text, keys] : {std::pair{"\x1b[6n", "\x1b[1;1R"}, {"Press", "\r"},
                              {"Do you need help", "N"}, {"Your Choice? ", "C"},
                              {"Choose a number to view", ""}}) {
      if (!door_->Expect(text)) {
        return ::testing::AssertionFailure() << Name() << ": no \"" << text << "\"";
      }
      door_->Send(keys);
    }
    return ::testing::AssertionSuccess();
  }
  // Asks for the picture, reads `stopAfter` bytes of what comes and then reads no more.
  ::testing::AssertionResult ViewAndStopReading() {
    std::size_t base = door_->Output().size();
    door_->Send("1\r");
    if (!door_->ReadUntilTotal(base + stopAfter_)) {
      return ::testing::AssertionFailure() << Name() << ": the picture did not come";
    }
    stopped_ = SteadyClock::now();
    return ::testing::AssertionSuccess();
  }
  SteadyClock::time_point stopped() const { return stopped_; }

  // After the door's exit: the drop file written back (a DOOR32.SYS stays the board's), the
  // terminal's modes and the board's file flags as they were.
  void ExpectEndedInOrder() {
    EXPECT_EQ(door_->WaitExit(), 0) << Name();
    if (handover_ == Handover::kStdio) {
      EXPECT_NE(ReadFileBytes(node_ / "door.sys"), dropBefore_) << Name() << ": not written back";
    } else {
      EXPECT_EQ(ReadFileBytes(node_ / "door32.sys"), dropBefore_) << Name();
    }
    ExpectSameModes(door_->Modes(), door_->ModesBefore());
    EXPECT_EQ(fcntl(door_->BoardEnd(), F_GETFL), flagsBefore_) << Name() << ": the board's flags";
  }
  bool WritesDropFileBack() const { return handover_ == Handover::kStdio; }
  int MinutesLeftWrittenBack() const {
    auto lines = ReadLines(node_ / "door.sys");
    return lines.size() > 18 ? std::stoi(lines[18]) : -1;
  }

 private:
  fs::path node_;
  Handover handover_;
  std::size_t stopAfter_;
  std::string dropBefore_;
  int flagsBefore_ = -1;
  std::unique_ptr<PtyDoor> door_;
  SteadyClock::time_point stopped_;
};

// Where in the megabyte the callers stop: from nothing at all to near its end.
std::vector<std::size_t> StopOffsets(int count) {
  std::vector<std::size_t> offsets;
  for (int i = 0; i < count; ++i) offsets.push_back(static_cast<std::size_t>(i) * 950001 / count);
  return offsets;
}

struct StallRun {
  double slowest = 0;    // seconds from the last byte read to the door's end
  double quickest = 1e9;
  int calls = 0;
};

struct StallLimits {
  double leastSeconds;  // from the caller's last read to the door's end
  double mostSeconds;
};

// A caller for each way of handing over and each of `offsets`, all at once; each door
// must end within `limits` of its caller's last read.
StallRun RunStalledCalls(const fs::path& gallery, const fs::path& nodes, int minutesLeft,
                         const std::map<std::string, std::string>& env,
                         const std::vector<std::size_t>& offsets, StallLimits limits,
                         std::vector<std::unique_ptr<TerminalCaller>>& callers) {
  for (Handover handover : {Handover::kStdio, Handover::kDoor32Serial}) {
    for (std::size_t offset : offsets) {
      callers.push_back(std::make_unique<TerminalCaller>(
          gallery, nodes / ("node" + std::to_string(callers.size() + 1)), handover, offset,
          minutesLeft, env));
    }
  }
  StallRun run;
  for (auto& caller : callers) {
    if (!caller->ReachPictureChoice()) ADD_FAILURE() << caller->Name();
  }
  for (auto& caller : callers) EXPECT_TRUE(caller->ViewAndStopReading());
  for (auto& caller : callers) {
    EXPECT_TRUE(EndsUnread(caller->door().pid(), static_cast<int>(limits.mostSeconds) * 1000))
        << caller->Name() << ": still blocked on the full terminal";
    double took = SecondsSince(caller->stopped());
    EXPECT_GE(took, limits.leastSeconds) << caller->Name();
    EXPECT_LE(took, limits.mostSeconds) << caller->Name();
    run.slowest = std::max(run.slowest, took);
    run.quickest = std::min(run.quickest, took);
    ++run.calls;
    caller->ExpectEndedInOrder();
  }
  return run;
}

// The minute's stall limit (six seconds on a clock ten times as fast) ends each call.
TEST(TerminalStall, CallersWhoStopReadingOnATerminalAreLetGoAtTheStallLimit) {
  TempDir gallery, nodes;
  WriteOnePictureGallery(gallery.path(), SpinningPicture());
  auto env = TenTimesFaster(DoorProcessOptions{}).env;
  env["MURAL_UPLOAD_LIMIT"] = std::to_string(2 << 20);
  std::vector<std::unique_ptr<TerminalCaller>> callers;
  StallRun run = RunStalledCalls(gallery.path(), nodes.path(), 60, env,
                                 StopOffsets(LongMode() ? 8 : 3), {5, 30}, callers);
  std::printf(
      "[ figures ] %d callers who stopped reading on a pty (/FD and DOOR32.SYS serial, %zu "
      "places in a 1 MB picture): each door let go %.1f-%.1f s after the last byte read (the "
      "60 s stall limit on a clock ten times as fast), drop files written back, the board's "
      "terminal modes and flags as before\n",
      run.calls, callers.size() / 2, run.quickest, run.slowest);
}

// With two minutes left the time limit ends the call ten seconds in, long before a stall
// limit would: the caller's minutes are charged.
TEST(TerminalStall, TheTimeLimitEndsAStalledTerminalCall) {
  TempDir gallery, nodes;
  WriteOnePictureGallery(gallery.path(), SpinningPicture());
  auto env = TenSecondsBeforeAMinute(DoorProcessOptions{}).env;
  env["MURAL_UPLOAD_LIMIT"] = std::to_string(2 << 20);
  std::vector<std::unique_ptr<TerminalCaller>> callers;
  auto started = SteadyClock::now();
  StallRun run = RunStalledCalls(gallery.path(), nodes.path(), 2, env,
                                 StopOffsets(LongMode() ? 4 : 2), {0, 20}, callers);
  double whole = SecondsSince(started);
  for (auto& caller : callers) {
    if (caller->WritesDropFileBack()) {
      EXPECT_LT(caller->MinutesLeftWrittenBack(), 2) << caller->Name() << ": minutes charged";
    }
  }
  std::printf(
      "[ figures ] %d callers with 2 minutes left who stopped reading on a pty: each door ended "
      "at its time limit %.1f-%.1f s after the last byte read (%.1f s after the calls began, "
      "the door's clock starting ten seconds before a minute), drop files written back\n",
      run.calls, run.quickest, run.slowest, whole);
}

}  // namespace
}  // namespace mm::test
