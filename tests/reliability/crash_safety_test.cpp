// The real door killed with SIGKILL at random moments while it records votes, appends
// uploads and moves pictures into place. After every kill the gallery must read back with
// nothing lost or doubled beyond the one operation that was running, and the next door to
// start must clear away what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#include "mural/gallery_items.h"
#include "mural/number_text.h"
#include "reliability/gallery_checks.h"
#include "reliability/scripted_caller.h"
#include "support/build_paths.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

using test::ScriptedCaller;

struct Slot {
  std::string name, password, picture;
  int votes = 0;
};

enum class Operation { kVote, kUpload, kReplace };

// What the gallery held after the last run, and what the running operation may add.
struct Model {
  std::vector<Slot> slots;
  std::vector<std::string> voters;
};

struct InFlight {
  Operation operation = Operation::kVote;
  int slot = 0;  // 1-based; the new slot for an upload
  std::string voter, name, password, picture;
};

struct Figures {
  int kills = 0, completedBeforeKill = 0, votersWithoutVote = 0, picturesWithoutRecord = 0,
      privateDirectoriesLeft = 0;
};

class CrashSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 6; ++i) {
      Slot slot{"Seed " + std::to_string(i), "pw" + std::to_string(i), Picture(i), i % 3};
      model_.slots.push_back(slot);
    }
    WriteGallery();
  }

  static std::string Picture(int n) {
    return "\x1b[2J\x1b[1;3" + std::to_string(n % 8) + "mPicture " + std::to_string(n) +
           "\x1b[0m\r\n";
  }

  void WriteGallery() {
    std::string bytes;
    for (std::size_t i = 0; i < model_.slots.size(); ++i) {
      const Slot& s = model_.slots[i];
      bytes += FormatRecord({s.name, s.password, std::to_string(s.votes)});
      std::ofstream(gallery_ / std::to_string(i + 1), std::ios::binary) << s.picture;
    }
    std::ofstream(gallery_ / "mural.dat", std::ios::binary) << bytes;
  }

  // Drives one call up to a random moment of `op` and kills the door there.
  InFlight RunAndKill(int run, std::mt19937& random) {
    InFlight flight;
    std::string user = "Caller " + std::to_string(run);
    ScriptedCaller caller(gallery_.path(), nodes_ / std::to_string(run), user);
    EXPECT_TRUE(caller.ReachMenu()) << caller.door().Output();
    ExpectStartCleared(run);

    int choice = static_cast<int>(random() % 10);
    bool full = model_.slots.size() >= 78;
    flight.operation = choice < 4            ? Operation::kVote
                       : choice < 7 && !full ? Operation::kUpload
                                             : Operation::kReplace;
    std::string uploadName = "P" + std::to_string(run);
    auto source = sources_ / uploadName;
    std::ofstream(source, std::ios::binary) << Picture(100 + run);
    bool duringTransfer = random() % 3 == 0;
    std::uniform_int_distribution<int> transferDelay(0, 400), storeDelay(0, 60);

    auto killAfter = [&caller](int millis) {
      std::this_thread::sleep_for(std::chrono::milliseconds(millis));
      ::kill(caller.door().pid(), SIGKILL);
    };

    switch (flight.operation) {
      case Operation::kVote: {
        flight.slot = 1 + static_cast<int>(random() % model_.slots.size());
        flight.voter = user;
        EXPECT_TRUE(caller.StartVote(flight.slot));
        killAfter(static_cast<int>(random() % 20));
        break;
      }
      case Operation::kUpload:
      case Operation::kReplace: {
        bool upload = flight.operation == Operation::kUpload;
        flight.picture = Picture(100 + run);
        if (upload) {
          flight.slot = static_cast<int>(model_.slots.size()) + 1;
          flight.name = "Pic " + std::to_string(run);
          flight.password = "pw" + std::to_string(run);
          EXPECT_TRUE(caller.StartUpload(uploadName));
        } else {
          flight.slot = 1 + static_cast<int>(random() % model_.slots.size());
          EXPECT_TRUE(
              caller.StartReplace(flight.slot, model_.slots[flight.slot - 1].password, uploadName))
              << caller.door().Output();
        }
        if (duringTransfer) {
          std::thread killer(killAfter, transferDelay(random));
          caller.SendPicture(source);
          killer.join();
          break;
        }
        EXPECT_TRUE(caller.SendPicture(source));
        EXPECT_TRUE(upload ? caller.FinishUpload(flight.name, flight.password)
                           : caller.FinishReplace());
        killAfter(storeDelay(random));
        break;
      }
    }
    caller.door().WaitExit();
    return flight;
  }

  // The door that just started has cleared what killed ones left: their private
  // directories, and a picture placed for a record that was never written.
  void ExpectStartCleared(int run) {
    EXPECT_TRUE(PrivateDirectories().empty()) << "run " << run;
    for (std::size_t n = model_.slots.size() + 1; n <= 80; ++n) {
      EXPECT_FALSE(std::filesystem::exists(gallery_ / std::to_string(n)))
          << "run " << run << ": picture " << n << " without a record";
    }
  }

  // Drives one call through `operation`, with the door killed just before its `step`-th
  // file-system step (an open, an fsync or a rename) once the operation's last key is due. Returns
  // false when the operation finished before reaching that step.
  bool RunAndKillAtStep(Operation operation, int step, int run, InFlight& flight) {
    std::string user = "Stepper " + std::to_string(run);
    auto armed = sources_ / ("armed" + std::to_string(run));
    ScriptedCaller caller(gallery_.path(), nodes_ / std::to_string(run), user,
                          {{"LD_PRELOAD", (std::filesystem::path(test::BinaryDir()) /
                                           "libmm_kill_at_step.so").string()},
                           {"MURAL_KILL_ARMED", armed.string()},
                           {"MURAL_KILL_AT_STEP", std::to_string(step)},
                           // A sanitized door would refuse a library loaded before its runtime.
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
    EXPECT_TRUE(caller.ReachMenu()) << caller.door().Output();
    ExpectStartCleared(run);
    flight.operation = operation;
    if (operation == Operation::kVote) {
      flight.slot = 1 + run % static_cast<int>(model_.slots.size());
      flight.voter = user;
      caller.door().Send("V");
      EXPECT_TRUE(caller.Step("Your Choice? ", "V") && caller.door().Expect("gets your vote"));
      std::ofstream(armed) << "";
      caller.door().Send(std::to_string(flight.slot) + "\r");
    } else {
      std::string uploadName = "S" + std::to_string(run);
      auto source = sources_ / uploadName;
      flight.picture = Picture(200 + run);
      std::ofstream(source, std::ios::binary) << flight.picture;
      flight.slot = static_cast<int>(model_.slots.size()) + 1;
      flight.name = "Step " + std::to_string(run);
      flight.password = "pw" + std::to_string(run);
      EXPECT_TRUE(caller.StartUpload(uploadName));
      EXPECT_TRUE(caller.SendPicture(source));
      EXPECT_TRUE(caller.Step("Continue", "\r") && caller.Step("Continue", "\r") &&
                  caller.Step("Is this screen OK", "Y\r") &&
                  caller.Step("Name you want", flight.name + "\r"));
      std::ofstream(armed) << "";
      EXPECT_TRUE(caller.Step("Enter a Password", flight.password + "\r"));
    }
    bool finished = caller.door().Expect("Your Choice? ");
    std::filesystem::remove(armed);
    if (finished) caller.door().Send("Q");
    int status = caller.door().WaitExit();
    EXPECT_EQ(status, finished ? 0 : 128 + SIGKILL);
    return !finished;
  }

  std::vector<std::string> PrivateDirectories() {
    std::vector<std::string> found;
    for (const auto& name : test::LeftoversIn(gallery_.path())) {
      if (name.starts_with(".upload-")) found.push_back(name);
    }
    return found;
  }

  static std::string FileBytes(const std::filesystem::path& path) {
    return test::ReadFileBytes(path);
  }

  // Compares the files with the model, allowing the in-flight operation to have happened,
  // and moves the model to what the files now hold.
  void Reconcile(const InFlight& flight, int run, Figures& figures) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_TRUE(std::filesystem::exists(gallery_ / "mural.dat")) << "gallery file gone";
    auto records = ParseGalleryRecords(FileBytes(gallery_ / "mural.dat"));
    std::size_t known = model_.slots.size();
    bool appended = records.size() == known + 1;
    ASSERT_TRUE(records.size() == known || (appended && flight.operation == Operation::kUpload))
        << records.size() << " records, " << known << " expected";
    bool applied = false;
    for (std::size_t i = 0; i < known; ++i) {
      Slot& slot = model_.slots[i];
      int slotNumber = static_cast<int>(i) + 1;
      EXPECT_EQ(records[i].name, slot.name) << "slot " << slotNumber;
      int votes = RoundToInt16(NumericValue(records[i].votes));
      bool voted = flight.operation == Operation::kVote && flight.slot == slotNumber &&
                   votes == slot.votes + 1;
      EXPECT_TRUE(votes == slot.votes || voted) << "slot " << slotNumber << " votes " << votes;
      if (voted) {
        slot.votes = votes;
        applied = true;
      }
      std::string picture = FileBytes(gallery_ / std::to_string(slotNumber));
      bool replaced = flight.operation == Operation::kReplace && flight.slot == slotNumber &&
                      picture == flight.picture;
      EXPECT_TRUE(picture == slot.picture || replaced) << "picture of slot " << slotNumber;
      if (replaced) {
        slot.picture = picture;
        applied = true;
      }
    }

    auto voters = ParseItems(FileBytes(gallery_ / "voters.dat"));
    bool listed = voters.size() == model_.voters.size() + 1 && voters.back() == flight.voter;
    EXPECT_TRUE(voters.size() == model_.voters.size() || listed);
    for (std::size_t i = 0; i < std::min(voters.size(), model_.voters.size()); ++i)
      EXPECT_EQ(voters[i], model_.voters[i]);
    // The name is listed before the vote is counted: a kill between the two loses the vote,
    // and never lets the name vote again.
    bool counted = flight.operation == Operation::kVote && applied;
    EXPECT_TRUE(!counted || listed) << "vote counted without its voter";
    if (listed) model_.voters.push_back(flight.voter);

    auto picture = gallery_ / std::to_string(flight.slot);
    if (appended) {
      EXPECT_EQ(records.back().name, flight.name);
      EXPECT_EQ(records.back().votes, "0");
      // The picture is in place before its record is written.
      EXPECT_TRUE(std::filesystem::exists(picture)) << "record without its picture";
      Slot slot{flight.name, flight.password, FileBytes(picture), 0};
      EXPECT_EQ(slot.picture, flight.picture);
      model_.slots.push_back(slot);
      applied = true;
    } else if (flight.operation == Operation::kUpload && std::filesystem::exists(picture)) {
      // Placed, then killed before the record: the next start removes it.
      EXPECT_EQ(FileBytes(picture), flight.picture);
      ++figures.picturesWithoutRecord;
    }
    bool voterWithoutVote = flight.operation == Operation::kVote && listed && !counted;
    if (applied) ++figures.completedBeforeKill;
    if (voterWithoutVote) ++figures.votersWithoutVote;
    figures.privateDirectoriesLeft += static_cast<int>(PrivateDirectories().size());
  }

  test::TempDir gallery_, nodes_, sources_;
  Model model_;
};

TEST_F(CrashSafetyTest, KilledDoorsLeaveAWholeGallery) {
  const int runs = test::LongMode() ? 400 : 40;
  std::mt19937 random(20261212);
  Figures figures;
  for (int run = 0; run < runs; ++run) {
    InFlight flight = RunAndKill(run, random);
    ++figures.kills;
    Reconcile(flight, run, figures);
    if (HasFatalFailure()) return;
  }
  // One more call, to the menu and out: the gallery opens and nothing is left behind.
  ScriptedCaller last(gallery_.path(), nodes_ / "last", "Last Caller");
  ASSERT_TRUE(last.ReachMenu());
  ExpectStartCleared(runs);
  last.door().Send("Q");
  EXPECT_EQ(last.door().WaitExit(), 0);
  EXPECT_TRUE(PrivateDirectories().empty());
  std::printf(
      "[ figures ] %d kills survived, 0 records lost or doubled, 0 votes without their voter, "
      "0 records without their picture; %d operations had completed; cut between their "
      "steps: %d voters listed whose vote was lost, %d pictures placed without their record "
      "(set aside by the next start); %d private directories left by killed doors, all removed "
      "by the next start; gallery now %zu slots\n",
      figures.kills, figures.completedBeforeKill, figures.votersWithoutVote,
      figures.picturesWithoutRecord, figures.privateDirectoriesLeft, model_.slots.size());
}

// A kill just before each file-system step of a vote, then of an upload, in turn, until the
// operation gets through: every window between two steps is hit once.
TEST_F(CrashSafetyTest, AKillBeforeEachStepOfAVoteOrAnUploadLeavesNoHalfOperation) {
  constexpr int kMostSteps = 40;
  int run = 0;
  for (Operation operation : {Operation::kVote, Operation::kUpload}) {
    Figures figures;
    int step = 1;
    for (; step <= kMostSteps; ++step, ++run) {
      InFlight flight;
      bool killed = RunAndKillAtStep(operation, step, run, flight);
      Reconcile(flight, run, figures);
      if (HasFatalFailure() || !killed) break;
    }
    EXPECT_LT(step, kMostSteps) << "the operation never got through";
    std::printf("[ figures ] %s killed before each of its %d file-system steps: 0 votes "
                "without their voter, 0 records without their picture; %d kills left a voter "
                "whose vote was lost, %d a picture without its record (set aside by the next "
                "start)\n",
                operation == Operation::kVote ? "vote" : "upload", step - 1,
                figures.votersWithoutVote, figures.picturesWithoutRecord);
  }
  ScriptedCaller last(gallery_.path(), nodes_ / "last", "Last Caller");
  ASSERT_TRUE(last.ReachMenu());
  ExpectStartCleared(run);
  last.door().Send("Q");
  EXPECT_EQ(last.door().WaitExit(), 0);
}

}  // namespace
}  // namespace mm
