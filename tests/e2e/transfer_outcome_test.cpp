// What a caller reads around an upload that does not arrive: before it, what the terminal
// program must do and the size limit; after it, why nothing was kept. The sender runs in the
// caller's terminal program here: the door's output reaches the sender and the test both, so
// what the door says right after the transfer is read, not lost to the sender.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/e2e_fixtures.h"
#include "support/door_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

// Runs `argv` as the caller's sender: what the door sends is kept in `door` and copied to
// the sender; what the sender writes goes to the door. Returns the sender's exit status.
int SendFromTerminalProgram(DoorProcess& door, std::vector<std::string> argv) {
  int toSender[2], fromSender[2];
  if (pipe(toSender) != 0 || pipe(fromSender) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(toSender[0], 0);
    dup2(fromSender[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(toSender[0]);
  close(fromSender[1]);
  signal(SIGPIPE, SIG_IGN);
  std::size_t copied = door.Output().size();
  int status = -1;
  for (int rounds = 0; rounds < 3000; ++rounds) {
    door.Drain(10);
    const std::string& output = door.Output();
    if (output.size() > copied) {
      ssize_t n = write(toSender[1], output.data() + copied, output.size() - copied);
      if (n > 0) copied += static_cast<std::size_t>(n);
    }
    pollfd p{fromSender[0], POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      char buffer[4096];
      ssize_t n = read(fromSender[0], buffer, sizeof buffer);
      if (n <= 0) break;
      door.Send(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  close(toSender[1]);
  close(fromSender[0]);
  if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return status;
}

TEST(TransferOutcome, AnUploadOverTheLimitSaysSoAndKeepsNothing) {
  TempDir dir;
  fs::create_directories(dir / "gallery");
  WriteGallery(dir / "gallery", {{"Sunset", "sun", "2", "SUNSET-PICTURE\r\n"}});
  std::ofstream(dir / "big.ans", std::ios::binary) << MakePicture("BIG", 8192);
  fs::path config = WriteBoardFiles(dir / "board", "door.sys", RemoteDoorSysLines());
  DoorProcessOptions options = BoardStart(config, dir / "gallery");
  options.env["MURAL_UPLOAD_LIMIT"] = "4096";
  DoorProcess door(options);
  ASSERT_TRUE(EnterMainMenu(door));
  door.Send("U");
  ASSERT_TRUE(Step(door, "to upload?  ", "big\r"));
  ASSERT_TRUE(Step(door, "Choose a protocol ", "Y\r"));
  ASSERT_TRUE(Step(door,
                   "Send the file with YMODEM from your terminal program (at most 4096 bytes)",
                   ""));
  ASSERT_TRUE(Step(door, "START TRANSFER NOW", ""));
  SendFromTerminalProgram(door, {"sb", "-q", (dir / "big.ans").string()});
  ASSERT_TRUE(Step(door, "Transfer stopped: the file is over 4096 bytes!", "\r"))
      << door.SinceMark();
  ASSERT_TRUE(Step(door, "Your Choice? ", "Q"));
  EXPECT_EQ(door.WaitExit(), 0);
  EXPECT_EQ(door.Output().find("Transfer complete!"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "gallery" / "2"));
}

}  // namespace
}  // namespace mm::test
