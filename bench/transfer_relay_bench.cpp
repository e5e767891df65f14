// A 16 MB ZMODEM upload over pipes: sz straight to rz; sz through the plainest relay a third
// process can be (poll, read, write, nothing looked at); and the same sz through the door's
// relay (the caller line on pipes, the serial kit, the relay, rz on its pipes). The door's
// watches should cost next to nothing over the plain relay; what any relay costs over
// straight pipes is the third process and the second copy of every byte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/line/serial_kit.h"
#include "platform/line/stdio_line.h"
#include "platform/system/clock.h"
#include "platform/transfer/transfer.h"
#include "platform/transfer/transfer_command.h"
#include "support/spawn.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUploadBytes = 16 << 20;
constexpr const char* kCommand = "dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL";

// A scratch folder holding the file to send and the folders to receive into.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "mural-relay-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    fs::create_directory(root / "send");
    std::mt19937 gen(16);
    std::string bytes(kUploadBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
    std::ofstream(root / "send" / "sunset", std::ios::binary) << bytes;
  }
  ~Scratch() { fs::remove_all(root); }
};

const Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

pid_t Spawn(const std::vector<std::string>& argv, int in, int out, const fs::path& dir) {
  return mm::test::SpawnWithStdio(argv, in, out, dir);
}

bool Succeeded(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void SzStraightToRz(benchmark::State& state) {
  const Scratch& files = Files();
  std::vector<std::string> receiver = mm::ReceiverArguments(kCommand)->argv;
  for (auto _ : state) {
    fs::path into = files.root / "straight";
    fs::create_directory(into);
    int toReceiver[2], toSender[2];
    if (::pipe2(toReceiver, O_CLOEXEC) != 0 || ::pipe2(toSender, O_CLOEXEC) != 0) std::abort();
    pid_t rz = Spawn(receiver, toReceiver[0], toSender[1], into);
    pid_t sz = Spawn({"sz", "-q", "sunset"}, toSender[0], toReceiver[1], files.root / "send");
    for (int fd : {toReceiver[0], toReceiver[1], toSender[0], toSender[1]}) ::close(fd);
    if (!Succeeded(sz) || !Succeeded(rz)) state.SkipWithError("sz to rz failed");
    fs::remove_all(into);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUploadBytes));
}

// Moves bytes from one descriptor to another until `from` ends; false when `to` has gone.
bool CopyAvailable(int from, int to, std::array<char, 64 * 1024>& buffer, bool& ended) {
  ssize_t got = ::read(from, buffer.data(), buffer.size());
  if (got <= 0) {
    ended = got == 0 || (errno != EAGAIN && errno != EINTR);
    return true;
  }
  for (ssize_t at = 0; at < got;) {
    ssize_t put = ::write(to, buffer.data() + at, static_cast<std::size_t>(got - at));
    if (put < 0 && errno != EINTR) return false;
    if (put > 0) at += put;
  }
  return true;
}

void SzThroughAPlainCopyLoop(benchmark::State& state) {
  const Scratch& files = Files();
  std::vector<std::string> receiver = mm::ReceiverArguments(kCommand)->argv;
  std::array<char, 64 * 1024> buffer{};
  for (auto _ : state) {
    fs::path into = files.root / "copied";
    fs::create_directory(into);
    int toRelay[2], toSender[2], toReceiver[2], fromReceiver[2];
    for (int* ends : {toRelay, toSender, toReceiver, fromReceiver}) {
      if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    }
    ::fcntl(toReceiver[1], F_SETPIPE_SZ, 1 << 20);  // as the door gives rz
    pid_t sz = Spawn({"sz", "-q", "sunset"}, toSender[0], toRelay[1], files.root / "send");
    pid_t rz = Spawn(receiver, toReceiver[0], fromReceiver[1], into);
    for (int fd : {toSender[0], toRelay[1], toReceiver[0], fromReceiver[1]}) ::close(fd);
    bool lineEnded = false, receiverEnded = false;
    while (!receiverEnded) {
      std::array<pollfd, 2> polls{pollfd{lineEnded ? -1 : toRelay[0], POLLIN, 0},
                                  pollfd{fromReceiver[0], POLLIN, 0}};
      ::poll(polls.data(), polls.size(), 1000);
      if (polls[0].revents != 0 && !CopyAvailable(toRelay[0], toReceiver[1], buffer, lineEnded))
        break;
      if (polls[1].revents != 0 &&
          !CopyAvailable(fromReceiver[0], toSender[1], buffer, receiverEnded))
        break;
    }
    for (int fd : {toRelay[0], toSender[1], toReceiver[1], fromReceiver[0]}) ::close(fd);
    if (!Succeeded(sz) || !Succeeded(rz)) state.SkipWithError("sz through the copy loop failed");
    fs::remove_all(into);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUploadBytes));
}

void SzThroughTheRelay(benchmark::State& state) {
  const Scratch& files = Files();
  for (auto _ : state) {
    int toDoor[2], toSender[2];
    if (::pipe2(toDoor, O_CLOEXEC) != 0 || ::pipe2(toSender, O_CLOEXEC) != 0) std::abort();
    pid_t sz = Spawn({"sz", "-q", "sunset"}, toSender[0], toDoor[1], files.root / "send");
    // The board keeps the line open after the sender has finished, so the far ends stay.
    mm::SerialKit kit([&](int, bool) {
      return std::make_unique<mm::StdioLine>(toDoor[0], toSender[1], nullptr);
    });
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 0, 1);
    mm::SystemClock clock;
    mm::TransferRequest request{kCommand, files.root, int64_t{32} << 20, 600};
    mm::TransferResult result = mm::ReceiveUpload(kit, clock, request, [] { return false; });
    kit.PortClose();
    for (int fd : {toDoor[0], toDoor[1], toSender[0], toSender[1]}) ::close(fd);
    if (!Succeeded(sz) || result.outcome != mm::TransferOutcome::kReceived) {
      state.SkipWithError(("the upload through the relay failed: " +
                           std::to_string(static_cast<int>(result.outcome)))
                              .c_str());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kUploadBytes));
}

BENCHMARK(SzStraightToRz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(SzThroughAPlainCopyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(SzThroughTheRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
