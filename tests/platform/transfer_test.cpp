/*
 * Drives ReceiveUpload end to end against real lrzsz senders. A socket pair stands in for the
 * caller's line: the door's end is wrapped in SocketLine and handed to a SerialKit through a
 * one-shot factory, and the other end becomes a spawned sender's standard input and output. Each
 * test checks the TransferOutcome, that a received file sits inside the result's private
 * directory, that the gallery still holds only its untouched mural.dat, and that no child process
 * is left. A forked relay repeats a transfer over a telnet line, and MoveReceivedFile is checked
 * against an existing target.
 */
#include "platform/transfer/transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/door_error.h"
#include "platform/line/telnet_codec.h"
#include "platform/line/telnet_line.h"
#include "support/temp_dir.h"
#include "support/spawn.h"

extern char** environ;

namespace mm {
namespace {

namespace fs = std::filesystem;

// The door's end of a socket pair as a caller line.
class SocketLine final : public LineBackend {
 public:
  explicit SocketLine(int fd) : fd_(fd) {}
  ~SocketLine() override { Close(); }
  // Drains everything already queued without blocking. Would-block or an interrupt returns true
  // with whatever was read; end of stream or any other error drops the carrier and returns false.
  bool Receive(std::string& out) override {
    char buffer[4096];
    for (;;) {
      ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      carrier_ = false;
      return false;
    }
  }
  // Loops over partial sends. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE,
  // and any failure drops the carrier; the assignment's value is the false returned.
  bool Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return carrier_ = false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  bool CarrierPresent() override { return carrier_; }
  int ReadDescriptor() const override { return fd_; }
  bool Inherited() const override { return true; }
  // Recorded so tests can check ReceiveUpload switches transfer mode off again on every path.
  void SetTransferMode(bool on) override { transferMode = on; }
  // Marks the descriptor closed, so the destructor's second call does nothing.
  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool transferMode = false;

 private:
  int fd_;
  bool carrier_ = true;
};

std::string RandomBytes(std::size_t size) {
  // Seeded with the size, so the same size always gives the same bytes and a failure can be rerun
  // as it was.
  std::mt19937 gen(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(gen() & 0xFF);
  return bytes;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// waitpid(-1, WNOHANG) fails with ECHILD only when the process has no children, running or
// unreaped; a running child gives 0 and a finished one is reaped and its pid returned.
bool NoChildrenLeft() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Starts an lrzsz sender in `directory` with `line` as its standard input and output.
pid_t SpawnSender(const std::vector<std::string>& argv, int line, const fs::path& directory) {
  return test::SpawnWithStdio(argv, line, line, directory);
}

// A caller: an lrzsz sender on the far end of the line, or nothing when no sender is given.
class TransferFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    // With SOCK_CLOEXEC neither descriptor survives an exec as it stands.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    callerEnd_ = pair[1];
    auto backend = std::make_unique<SocketLine>(pair[0]);
    socketLine_ = backend.get();
    // The factory is copied as a std::function, so it cannot own the unique_ptr; a heap slot holds
    // it, and the first call moves the backend out and frees the slot, so the factory may be
    // called only once.
    auto* slot = new std::unique_ptr<LineBackend>(std::move(backend));
    kit_.SetFactory([slot](int, bool) {
      auto b = std::move(*slot);
      delete slot;
      return b;
    });
    int16_t status = 0;
    kit_.PortOpen(1, status, 0, 0, 0, 0, 1);
    fs::create_directory(senderDir_ / "sub");
    // Written so OnlyMuralDatInGallery can prove the gallery gained nothing and lost nothing.
    std::ofstream(gallery_ / "mural.dat") << "\"gallery\",\"pw\",\"0\"\r\n";
  }
  // A sender still running is killed and reaped, so it cannot outlive the test.
  void TearDown() override {
    if (callerEnd_ >= 0) ::close(callerEnd_);
    if (sender_ > 0) {
      ::kill(sender_, SIGKILL);
      ::waitpid(sender_, nullptr, 0);
    }
  }

  // Starts `argv` (sz, sb, sx) in the sender's directory with the caller's end as its line.
  void StartSender(const std::vector<std::string>& argv, const std::string& workDir = ".") {
    // The work directory is relative to the sender's directory; the parent-path test starts from
    // "sub".
    sender_ = SpawnSender(argv, callerEnd_, senderDir_.path() / workDir);
    ASSERT_GT(sender_, 0);
  }

  // The caller's end closes as the sender dies.
  void HangUp() {
    ::close(callerEnd_);
    callerEnd_ = -1;
    ::kill(sender_, SIGKILL);
    WaitSender();
  }

  // Returns the raw wait status: 0 means the sender exited normally with code 0.
  int WaitSender() {
    int status = -1;
    ::waitpid(sender_, &status, 0);
    sender_ = -1;
    return status;
  }

  // The default limit is 1 MiB; 600 is the caller's remaining time, which the time-limit test
  // below shortens to 5.
  TransferResult Receive(
      const std::string& command, int64_t sizeLimit = 1024 * 1024,
      std::function<bool()> timeIsUp = [] { return false; }) {
    TransferRequest request{command, gallery_.path(), sizeLimit, 600};
    return ReceiveUpload(kit_, clock_, request, timeIsUp);
  }

  bool OnlyMuralDatInGallery() {
    // Checks the content as well as the names, so a rewrite under the same name also fails.
    return Entries(gallery_.path()) == std::vector<std::string>{"mural.dat"} &&
           ReadAll(gallery_ / "mural.dat") == "\"gallery\",\"pw\",\"0\"\r\n";
  }

  test::TempDir gallery_;
  test::TempDir senderDir_;
  SystemClock clock_;
  SerialKit kit_;
  SocketLine* socketLine_ = nullptr;
  int callerEnd_ = -1;
  pid_t sender_ = -1;
};

struct ProtocolCase {
  std::string command;
  std::string sender;
  std::size_t size;
};

class ProtocolTest : public TransferFixture, public ::testing::WithParamInterface<ProtocolCase> {};

TEST_P(ProtocolTest, DeliversTheFileByteForByteUnderTheUploadName) {
  std::string content = RandomBytes(GetParam().size);
  // The sender offers "sunset" while the command names "SUNSET", so the pick goes through the
  // case-insensitive match.
  std::ofstream(senderDir_ / "sunset", std::ios::binary) << content;
  StartSender({GetParam().sender, "sunset"});
  TransferResult result = Receive(GetParam().command);
  EXPECT_EQ(WaitSender(), 0);
  ASSERT_EQ(result.outcome, TransferOutcome::kReceived);
  EXPECT_EQ(result.receivedFile.parent_path(), result.directory.Path());
  EXPECT_EQ(ReadAll(result.receivedFile), content);
  // Transfer mode must be off once the receive has returned.
  EXPECT_FALSE(socketLine_->transferMode);

  // Only after the move does the file appear in the gallery, beside mural.dat.
  ASSERT_TRUE(MoveReceivedFile(result, gallery_ / "SUNSET"));
  EXPECT_EQ(ReadAll(gallery_ / "SUNSET"), content);
  EXPECT_EQ(Entries(gallery_.path()), (std::vector<std::string>{"SUNSET", "mural.dat"}));
  EXPECT_TRUE(NoChildrenLeft());
}

// XMODEM pads the last block, so its file is a whole number of blocks.
INSTANTIATE_TEST_SUITE_P(
    LrzszSenders, ProtocolTest,
    ::testing::Values(ProtocolCase{"dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", "sz",
                                   70001},
                      ProtocolCase{"dsz port 1 rb -c -k SUNSET> NUL", "sb", 70001},
                      ProtocolCase{"dsz port 1 pB4096 rx -c SUNSET> NUL", "sx", 128 * 300}));

TEST_F(TransferFixture, HostileNamesChangeNothingOutsideThePrivateDirectory) {
  // The sender offers the gallery's own file name with other content; it may only land in the
  // private directory.
  std::ofstream(senderDir_ / "mural.dat") << "hostile";
  StartSender({"sz", "mural.dat"});
  TransferResult result = Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL");
  WaitSender();
  ASSERT_EQ(result.outcome, TransferOutcome::kReceived);
  EXPECT_EQ(result.receivedFile.parent_path(), result.directory.Path());
  EXPECT_EQ(ReadAll(result.receivedFile), "hostile");
  // Once the private directory is gone, the gallery must be exactly as before.
  result.directory.Remove();
  EXPECT_TRUE(OnlyMuralDatInGallery());
}

TEST_F(TransferFixture, AParentPathOfferIsRefused) {
  std::ofstream(senderDir_ / "x") << "escape";
  // sz is told to offer the name "../x" from "sub", one level above its own directory.
  StartSender({"sz", "--full-path", "../x"}, "sub");
  TransferResult result = Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL");
  // The sender may still be waiting on a refused offer, so the line is cut rather than waited for.
  HangUp();
  EXPECT_NE(result.outcome, TransferOutcome::kReceived);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  // Neither the sender's tree nor the gallery gains a file from the offered path.
  EXPECT_EQ(Entries(senderDir_.path()), (std::vector<std::string>{"sub", "x"}));
  EXPECT_TRUE(fs::is_empty(senderDir_ / "sub"));
}

TEST_F(TransferFixture, AFileOverTheLimitIsRefusedAndNothingIsKept) {
  std::ofstream(senderDir_ / "sunset", std::ios::binary) << RandomBytes(50000);
  StartSender({"sz", "sunset"});
  // 50000 bytes against a limit of 20000.
  TransferResult result = Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", 20000);
  WaitSender();
  EXPECT_EQ(result.outcome, TransferOutcome::kTooLarge);  // so the caller hears why
  // The private directory is already gone when the result comes back.
  EXPECT_FALSE(result.directory.Valid());
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(TransferFixture, AHangUpMidTransferIsReportedAndTheReceiverReaped) {
  // 4 MiB against an 8 MiB limit, so the limit never ends this transfer; only the hang-up can.
  std::ofstream(senderDir_ / "sunset", std::ios::binary) << RandomBytes(4 * 1024 * 1024);
  StartSender({"sz", "sunset"});
  // The caller hangs up as soon as the first bytes have landed: well inside the transfer.
  std::atomic<bool> hungUp = false;
  // Watches the gallery tree, where the private directory lives, for a non-empty "sunset"; up to
  // 10000 rounds of at least a millisecond each.
  std::thread caller([&] {
    for (int tries = 0; tries < 10000 && !hungUp; ++tries) {
      std::error_code error;
      // error_code overloads, because the private directory can vanish mid-walk when the receive
      // ends.
      for (const auto& entry : fs::recursive_directory_iterator(gallery_.path(), error)) {
        if (entry.path().filename() == "sunset" && entry.file_size(error) > 0 && !error) {
          HangUp();
          hungUp = true;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  TransferResult result =
      Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", 8 * 1024 * 1024);
  caller.join();
  EXPECT_TRUE(hungUp);
  EXPECT_EQ(result.outcome, TransferOutcome::kCarrierLost);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(TransferFixture, WhatTheWatchThrowsEndsTheTransferCleanly) {
  StartSender({"sleep", "30"});  // a caller that never sends
  int calls = 0;
  auto timeIsUp = [&] {
    // The second call throws, so ReceiveUpload is left by an exception mid-transfer.
    if (++calls == 2) throw DoorExit{};
    return false;
  };
  EXPECT_THROW(Receive("dsz port 1 rb -c -k SUNSET> NUL", 1024, timeIsUp), DoorExit);
  // Even on the exception path, transfer mode is off and the gallery is as it was.
  EXPECT_FALSE(socketLine_->transferMode);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  ::kill(sender_, SIGKILL);
  WaitSender();
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(TransferFixture, TheCallersTimeLimitEndsTheTransfer) {
  StartSender({"sleep", "30"});
  // The time limit is measured on this injected clock, not the wall clock.
  FakeClock fake(ClockReading{});
  int calls = 0;
  // A limit of 5 against a sender that never sends, so time rather than silence or size ends it.
  TransferRequest request{"dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", gallery_.path(),
                          1024, 5};
  TransferResult result = ReceiveUpload(kit_, fake, request, [&] {
    ++calls;
    return false;
  });
  EXPECT_EQ(result.outcome, TransferOutcome::kTimedOut);
  EXPECT_GE(calls, 5);  // the watch ran for every second of the wait
  EXPECT_TRUE(OnlyMuralDatInGallery());
}

// Five Ctrl-X from the caller end the transfer at once, whatever the protocol.
TEST_F(TransferFixture, FiveCtrlXCancelEveryProtocol) {
  for (const char* command : {"dsz port 1 pB4096 rx -c SUNSET> NUL", "dsz port 1 rb -c -k SUNSET> NUL",
                              "dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL"}) {
    SCOPED_TRACE(command);
    // The five bytes are queued on the line before the receive starts; each round queues its own
    // five.
    ASSERT_EQ(::send(callerEnd_, "\x18\x18\x18\x18\x18", 5, 0), 5);
    int64_t before = clock_.MonotonicMillis();
    TransferResult result = Receive(command);
    EXPECT_EQ(result.outcome, TransferOutcome::kCancelled);
    // Cancelling takes well under two seconds of real time.
    EXPECT_LT(clock_.MonotonicMillis() - before, 2000);
    EXPECT_TRUE(OnlyMuralDatInGallery());
    EXPECT_TRUE(NoChildrenLeft());
  }
}

// A caller with no sender: a minute with nothing from the line ends the transfer, told apart
// from a failed one.
TEST_F(TransferFixture, ASilentSenderFailsTheTransferAfterTheSilenceLimit) {
  // No sender is started: nothing ever arrives on the line.
  FakeClock fake(ClockReading{});
  TransferRequest request{"dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", gallery_.path(),
                          1024, 600};
  TransferResult result = ReceiveUpload(kit_, fake, request, [] { return false; });
  EXPECT_EQ(result.outcome, TransferOutcome::kSenderSilent);
  // The silence limit is sixty seconds on the injected clock, reached with under two seconds to
  // spare.
  EXPECT_GE(fake.MonotonicMillis(), 60000);
  EXPECT_LT(fake.MonotonicMillis(), 62000);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

// The limit holds for the whole transfer: a batch is stopped once the private folder holds
// more, and of a batch within the limit only the first file is considered.
TEST_F(TransferFixture, TheSizeLimitCoversTheWholeBatch) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("part" + std::to_string(100 + i));
    // Sizes 30000 to 30019: three files hold 90003 bytes, so the fourth takes the folder past the
    // 100000 limit.
    std::ofstream(senderDir_ / names.back(), std::ios::binary) << RandomBytes(30000 + i);
  }
  std::vector<std::string> argv{"sz"};
  argv.insert(argv.end(), names.begin(), names.end());
  StartSender(argv);
  TransferResult result = Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", 100000);
  // The batch's remaining files keep the sender going, so the line is cut.
  HangUp();
  EXPECT_EQ(result.outcome, TransferOutcome::kTooLarge);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

// Empty files weigh nothing against the byte limit; their number stops the receiver, before
// the private folder holds more than a handful.
class EmptyFilesTest : public TransferFixture,
                       public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(EmptyFilesTest, ABatchOfManyIsStoppedAtAHandful) {
  // "-q" keeps the sender quiet, so only the files' own traffic is on the line.
  std::vector<std::string> argv{GetParam().first, "-q"};
  fs::create_directories(senderDir_ / "empty");
  for (int i = 0; i < 1000; ++i) {
    argv.push_back("empty/e" + std::to_string(i));
    // The temporary stream creates an empty file and closes it.
    std::ofstream(senderDir_ / argv.back());
  }
  StartSender(argv);
  std::atomic<bool> running{true};
  std::atomic<std::size_t> most{0};
  // Counts the entries of each directory under the gallery, as often as it can, and keeps the
  // largest count seen.
  std::thread watcher([&] {
    while (running) {
      std::error_code ec;
      for (const auto& folder : fs::directory_iterator(gallery_.path(), ec)) {
        if (!folder.is_directory(ec)) continue;
        std::size_t entries = 0;
        for (auto it = fs::directory_iterator(folder.path(), ec); !ec && it != fs::end(it);
             it.increment(ec)) {
          ++entries;
        }
        most = std::max<std::size_t>(most, entries);
      }
      std::this_thread::yield();
    }
  });
  TransferResult result = Receive(GetParam().second);
  running = false;
  watcher.join();
  HangUp();  // sb sits out its own time-outs after an abort in its end-of-file exchange
  EXPECT_EQ(result.outcome, TransferOutcome::kTooManyFiles);
  // At most eight entries were ever seen in the private directory out of the thousand offered.
  EXPECT_LE(most, 8u);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Senders, EmptyFilesTest,
    ::testing::Values(std::pair{"sz", "dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL"},
                      std::pair{"sb", "dsz port 1 rb -c -k SUNSET> NUL"}),
    [](const auto& param) { return std::string(param.param.first); });

// CP437 up arrows are Ctrl-X: runs of them, on and across block edges, arrive whole by every
// protocol, and only the caller's deliberate five Ctrl-X cancel.
TEST_F(TransferFixture, APictureOfCtrlXArrivesByEveryProtocol) {
  std::string content = RandomBytes(9000);
  for (std::size_t at : {std::size_t{0}, std::size_t{125}, std::size_t{1000}, std::size_t{2040},
                         std::size_t{4000}}) {
    // Runs of 300 starting at 0, 125, 1000, 2040 and 4000 cross 128-byte edges (125 to 425 crosses
    // 128, 256 and 384) and the 1024 and 2048 edges too.
    content.replace(at, 300, std::string(300, '\x18'));
  }
  // 128 × 70 = 8960 bytes, whole XMODEM blocks, so the padded file still equals the content.
  content.resize(128 * 70);  // XMODEM pads its last block
  // All three senders use the same line in turn; each is reaped before the next starts.
  for (const auto& [command, sender] :
       {std::pair{"dsz port 1 pB4096 rx -c SUNSET> NUL", "sx"},
        std::pair{"dsz port 1 rb -c -k SUNSET> NUL", "sb"},
        std::pair{"dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", "sz"}}) {
    SCOPED_TRACE(sender);
    std::ofstream(senderDir_ / "arrows", std::ios::binary) << content;
    StartSender({sender, "arrows"});
    TransferResult result = Receive(command);
    EXPECT_EQ(WaitSender(), 0);
    ASSERT_EQ(result.outcome, TransferOutcome::kReceived);
    EXPECT_EQ(ReadAll(result.receivedFile), content);
    // Removed each round, so the next receive starts from a clean gallery.
    result.directory.Remove();
  }
}

TEST_F(TransferFixture, OfABatchOnlyTheFirstFileIsKept) {
  // "zfirst" sorts after "asecond", so keeping it shows the sending order decides, not the name
  // order.
  std::ofstream(senderDir_ / "zfirst", std::ios::binary) << "FIRST";
  std::ofstream(senderDir_ / "asecond", std::ios::binary) << "SECOND";
  StartSender({"sz", "zfirst", "asecond"});
  TransferResult result = Receive("dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL");
  WaitSender();
  ASSERT_EQ(result.outcome, TransferOutcome::kReceived);
  EXPECT_EQ(ReadAll(result.receivedFile), "FIRST");
}

TEST_F(TransferFixture, AnUnknownCommandRunsNothing) {
  // A name with a parent path is refused before any receiver runs.
  TransferResult result = Receive("dsz port 1 rb -c -k ../x> NUL");
  EXPECT_EQ(result.outcome, TransferOutcome::kRefused);
  EXPECT_TRUE(OnlyMuralDatInGallery());
  EXPECT_TRUE(NoChildrenLeft());
}

// The caller's telnet client: escapes what the sender writes and unescapes what arrives.
// Ends when the door's side of the telnet connection closes.
[[noreturn]] void RunTelnetClient(int telnet, int sender) {
  // Transfer mode on the decoder, so binary data passes through as the door's line sends it.
  TelnetDecoder decoder;
  decoder.SetTransferMode(true);
  bool senderOpen = true;
  char buffer[8192];
  for (;;) {
    // A negative descriptor makes poll ignore the sender's slot once the sender has finished.
    pollfd waits[2] = {{telnet, POLLIN, 0}, {senderOpen ? sender : -1, POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[0].revents != 0) {
      ssize_t got = ::recv(telnet, buffer, sizeof buffer, 0);
      // _exit leaves the forked child without running the exit handlers and stream flushes it
      // inherited from the test process.
      if (got <= 0) ::_exit(0);
      std::string plain;
      decoder.Decode(std::string_view(buffer, static_cast<std::size_t>(got)), plain);
      ::send(sender, plain.data(), plain.size(), MSG_NOSIGNAL);
    }
    if (waits[1].revents != 0) {
      ssize_t got = ::recv(sender, buffer, sizeof buffer, 0);
      if (got <= 0) {
        senderOpen = false;  // the sender has finished; the caller stays on the line
        continue;
      }
      // Escapes the sender's bytes as a telnet client would before they reach the door.
      std::string wire = TelnetEncode(std::string_view(buffer, static_cast<std::size_t>(got)));
      ::send(telnet, wire.data(), wire.size(), MSG_NOSIGNAL);
    }
  }
}

TEST(TelnetTransferTest, EveryByteSurvivesATelnetLine) {
  test::TempDir gallery, senderDir;
  // Telnet's special bytes and line ends that a text-mode line would rewrite.
  std::string content = RandomBytes(50000) + std::string("\r\0\r\n\xff\xff\xff\r", 8);
  std::ofstream(senderDir / "sunset", std::ios::binary) << content;
  int telnet[2], plain[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, telnet), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, plain), 0);
  pid_t client = ::fork();
  ASSERT_GE(client, 0);
  // The forked child is the caller's telnet client; it keeps only telnet[1] and plain[0].
  if (client == 0) {
    ::close(telnet[0]);
    ::close(plain[1]);
    RunTelnetClient(telnet[1], plain[0]);
  }
  pid_t sender = SpawnSender({"sz", "sunset"}, plain[1], senderDir.path());
  ::close(telnet[1]);
  ::close(plain[0]);
  ::close(plain[1]);
  ASSERT_GT(sender, 0);
  SerialKit kit([fd = telnet[0]](int, bool) { return std::make_unique<TelnetLine>(fd, true); });
  int16_t status = 0;
  kit.PortOpen(1, status, 0, 0, 0, 0, 1);
  SystemClock clock;
  TransferRequest request{"dsz port 1 ha bo pB4096 estimate 0 z rz SUNSET> NUL", gallery.path(),
                          1024 * 1024, 600};

  TransferResult result = ReceiveUpload(kit, clock, request, [] { return false; });

  // Closing the door's telnet end makes the client's read return 0, so it exits and the waitpid
  // below returns.
  kit.PortClose();
  int senderStatus = -1, clientStatus = -1;
  ::waitpid(sender, &senderStatus, 0);
  ::waitpid(client, &clientStatus, 0);
  EXPECT_EQ(senderStatus, 0);
  ASSERT_EQ(result.outcome, TransferOutcome::kReceived);
  EXPECT_EQ(ReadAll(result.receivedFile), content);
}

TEST(MoveReceivedFileTest, NeverReplacesAnExistingFile) {
  test::TempDir gallery;
  // The gallery already has a file under the target name.
  std::ofstream(gallery / "5") << "old picture";
  TransferResult result;
  result.outcome = TransferOutcome::kReceived;
  result.directory = UploadDirectory(gallery.path());
  result.receivedFile = result.directory.Path() / "SUNSET";
  std::ofstream(result.receivedFile) << "new";

  EXPECT_FALSE(MoveReceivedFile(result, gallery / "5"));
  EXPECT_EQ(ReadAll(gallery / "5"), "old picture");
  // Nothing else remains in the gallery, the private directory included.
  EXPECT_EQ(Entries(gallery.path()), std::vector<std::string>{"5"});
}

}  // namespace
}  // namespace mm
