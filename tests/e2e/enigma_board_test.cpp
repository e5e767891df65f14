// The door under the drop files ENiGMA½ writes (tests/fixtures/enigma): the board runs it on
// standard input/output (/FD) or has it connect back to its own socket (MURAL_CONNECT), a
// plain byte stream. A drop file whose line the door cannot use stops the start-up with an
// error; the door never runs local with a caller on the board's terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "e2e/pty_door.h"
#include "e2e/wire_transcript.h"
#include "support/door_process.h"
#include "support/loopback_connection.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

// The board's node folder with one of ENiGMA's drop files, and the door's configuration.
fs::path WriteEnigmaNode(const fs::path& board, const std::string& dropFile) {
  fs::copy_file(FixtureFile("enigma/" + dropFile), board / dropFile);
  WriteDosLines(board / "mural.cfg", {(board / dropFile).string(), "Board2 Test BBS", "Jane", "Doe"});
  return board / "mural.cfg";
}

class EnigmaBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGallery(gallery_.path(), {{"Sunset", "sun1", "3", "\x1b[1;33mSUNSET \xff END\r\n"}});
  }
  DoorProcessOptions Start(const std::string& dropFile, std::vector<std::string> switches,
                           std::map<std::string, std::string> env = {}) {
    std::vector<std::string> args = {WriteEnigmaNode(board_.path(), dropFile).string()};
    args.insert(args.end(), switches.begin(), switches.end());
    env["MURAL_COM1"] = (board_ / "no-such-port").string();
    return {.args = args, .cwd = gallery_.path(), .env = env};
  }
  std::vector<std::string> ErrorLog() const { return ReadDosLines(gallery_ / "LINTEL.ERR"); }

  TempDir board_;
  TempDir gallery_;
};

// The board's stdio mode: each of its drop files, started with /FD, gives a whole call.
TEST_F(EnigmaBoard, EachDropFileServesACallerOnStandardInputOutput) {
  for (const std::string dropFile : {"DOOR.SYS", "door32.sys", "DORINFO1.DEF"}) {
    SCOPED_TRACE(dropFile);
    TempDir board;
    fs::copy_file(FixtureFile("enigma/" + dropFile), board / dropFile);
    WriteDosLines(board / "mural.cfg", {(board / dropFile).string(), "Board2", "Jane", "Doe"});
    DoorProcess door({.args = {(board / "mural.cfg").string(), "/FD"}, .cwd = gallery_.path()});
    ASSERT_TRUE(EnterMainMenu(door));
    door.Send("C");
    ASSERT_TRUE(Step(door, "to view", "1\r"));
    EXPECT_TRUE(door.Expect("SUNSET \xff END")) << door.SinceMark();
    ASSERT_TRUE(Step(door, "Press", "\r"));
    ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
    EXPECT_EQ(door.WaitExit(), 0);
    EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
  }
}

// The README's DOOR32.SYS command line (no /FD) under ENiGMA's "telnet, handle -1": on the
// board's pty, as ENiGMA runs it, the caller gets neither the sysop's screen nor a shell.
TEST_F(EnigmaBoard, Door32WithoutADescriptorIsAStartupErrorNeverALocalRun) {
  fs::path config = WriteEnigmaNode(board_.path(), "door32.sys");
  PtyDoor onPty(gallery_.path(), {config.string()});
  EXPECT_EQ(onPty.WaitExit(30000), 1);
  EXPECT_EQ(onPty.Output(), "");  // no status lines, no screen, nothing to type F5 at
  const std::string why =
      "caller's line: the drop file gives comm type 2 without a descriptor (handle -1); a "
      "board that runs the door on standard input/output needs /FD on the command line";
  std::vector<std::string> log = ErrorLog();
  ASSERT_EQ(log.size(), 2U);
  EXPECT_TRUE(log[0].starts_with("Lintel: ERROR #  68  in Line")) << log[0];
  EXPECT_EQ(log[1], "  " + why);

  // Started with pipes, the sysop reads the same on standard error.
  fs::remove(gallery_ / "LINTEL.ERR");
  DoorProcess door({.args = {config.string()}, .cwd = gallery_.path()});
  EXPECT_EQ(door.WaitExit(30000), 1);
  EXPECT_EQ(door.StderrText(), "muralmaker: " + why + "\n");
  EXPECT_EQ(door.Output(), "");
}

// Lines the door cannot use end the start-up with exit code 1, logged, and said on stderr.
TEST_F(EnigmaBoard, UnusableLinesAreStartupErrorsWithExitCodeOne) {
  struct Case {
    std::string label, dropFile;
    std::vector<std::string> dropLines;  // empty: ENiGMA's own file
    std::string told;
    std::map<std::string, std::string> env = {};
  };
  // A port nothing listens on: the board's socket that went away before the door started.
  LoopbackListener gone = ListenOnLoopback();
  const std::string refused = gone.Target();
  ::close(gone.fd);
  const std::vector<Case> cases = {
      {"ENiGMA's DOOR.SYS on COM1 without a device", "DOOR.SYS", {},
       "caller's line COM1 (" + (board_ / "no-such-port").string() +
           "): No such file or directory"},
      {"DOOR32.SYS handle not open", "door32.sys",
       {"2", "77", "38400", "B", "1", "Ann", "Ann", "10", "30", "1", "1"},
       "caller's line: descriptor 77 from the drop file: Bad file descriptor"},
      {"DOOR32.SYS handle not a socket", "door32.sys",
       {"2", "0", "38400", "B", "1", "Ann", "Ann", "10", "30", "1", "1"},
       "caller's line: descriptor 0 from the drop file: not a socket"},
      {"DOOR32.SYS comm type unknown", "door32.sys",
       {"5", "0", "38400", "B", "1", "Ann", "Ann", "10", "30", "1", "1"},
       "caller's line: comm type 5 in the drop file is neither serial (1) nor telnet (2)"},
      {"socket mode whose socket does not answer", "door32.sys", {},
       "caller's line: MURAL_CONNECT " + refused + ": no connection",
       {{"MURAL_CONNECT", refused}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir board;
    TempDir gallery;
    if (c.dropLines.empty()) {
      fs::copy_file(FixtureFile("enigma/" + c.dropFile), board / c.dropFile);
    } else {
      WriteDosLines(board / c.dropFile, c.dropLines);
    }
    WriteDosLines(board / "mural.cfg", {(board / c.dropFile).string(), "B", "Jane", "Doe"});
    auto env = c.env;
    env["MURAL_COM1"] = (board_ / "no-such-port").string();
    DoorProcess door({.args = {(board / "mural.cfg").string()}, .cwd = gallery.path(), .env = env});
    EXPECT_EQ(door.WaitExit(30000), 1);
    EXPECT_EQ(door.StderrText(), "muralmaker: " + c.told + "\n");
    std::vector<std::string> log = ReadDosLines(gallery / "LINTEL.ERR");
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[1], "  " + c.told);
    EXPECT_EQ(door.Output(), "");
  }
}

// A drop file that says the call is local, started with /FD: the caller on standard
// input/output is served all the same.
TEST_F(EnigmaBoard, ALocalDropFileWithFdStillTalksToTheCaller) {
  std::vector<std::string> lines = ReadDosLines(FixtureFile("enigma/DOOR.SYS"));
  for (const std::string port : {"COM0:", "LOCAL"}) {
    SCOPED_TRACE(port);
    TempDir board;
    lines[0] = port;
    WriteDosLines(board / "DOOR.SYS", lines);
    WriteDosLines(board / "mural.cfg", {(board / "DOOR.SYS").string(), "B", "Jane", "Doe"});
    DoorProcess door({.args = {(board / "mural.cfg").string(), "/FD"}, .cwd = gallery_.path()});
    ASSERT_TRUE(EnterMainMenu(door));
    door.Send("Q");
    EXPECT_TRUE(door.Expect("Thank you for using"));
    EXPECT_EQ(door.WaitExit(), 0);
  }
}

// ENiGMA's socket mode: the door connects back and the board relays bytes as they are, so
// a picture's CP437 0xFF reaches the caller once, and the door sends no telnet.
TEST_F(EnigmaBoard, SocketModeIsAPlainByteStream) {
  LoopbackListener board = ListenOnLoopback();
  ASSERT_GE(board.fd, 0);
  DoorProcess door(Start("door32.sys", {}, {{"MURAL_CONNECT", board.Target()}}));
  int caller = ::accept4(board.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(board.fd);
  ASSERT_GE(caller, 0);
  WireTranscript wire(caller);
  auto send = [caller](const std::string& keys) {
    ASSERT_EQ(::send(caller, keys.data(), keys.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(wire.Expect("\x1b[6n"));
  send("\x1b[1;1R");
  for (auto [text, keys] : {std::pair{"Press (", "\r"},
                            {"Do you need help? ", "N"},
                            {"Your Choice? ", "C"},
                            {"to view", "1\r"}}) {
    ASSERT_TRUE(wire.Expect(text)) << wire.Wire();
    send(keys);
  }
  ASSERT_TRUE(wire.Expect("Press")) << wire.Wire();
  const std::string all = wire.Wire();
  EXPECT_NE(all.find("SUNSET \xff END"), std::string::npos) << all;
  EXPECT_EQ(all.find("\xff\xff"), std::string::npos);
  EXPECT_EQ(all.find("\xff\xfd"), std::string::npos);  // no IAC DO
  send("\r");
  ASSERT_TRUE(wire.Expect("Your Choice? "));
  send("Q");
  EXPECT_TRUE(wire.ExpectClosed(10000));
  ::close(caller);
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_FALSE(fs::exists(gallery_ / "LINTEL.ERR"));
}

}  // namespace
}  // namespace mm::test
