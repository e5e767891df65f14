/*
 * Tests SerialKit, which opens a line through a factory, passes bytes through it and tracks
 * carrier loss. Most tests use KitOnMemory, where a MemoryLine reads and writes the shared
 * MemoryLineState, so changing the state drives input, hang-ups and output limits. Others use real
 * pipes, socket pairs or a hand-written backend to cover kernel buffering, carrier-check timing
 * and telnet window-size and terminal-type reports.
 */
#include "platform/line/serial_kit.h"

#include <gtest/gtest.h>

#include "platform/line/memory_line.h"
#include "platform/line/stdio_line.h"
#include "platform/line/telnet_line.h"
#include "platform/line_fixtures.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

struct KitOnMemory {
  MemoryLineState state;
  int opened = 0;
  // The factory counts openings and wraps the same state each time, so a reopened port sees
  // whatever the test left there.
  SerialKit kit{[this](int, bool) {
    ++opened;
    return std::make_unique<MemoryLine>(state);
  }};
  int raised = 0;

  void Open(int fossil = 1) {
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, fossil);
    // The handler is bound after the port opens, and the carrier event is enabled, so a loss
    // raises it.
    kit.BindCarrierLost([this] { ++raised; });
    kit.EnableCarrierEvent(true);
  }
};

TEST(SerialKit, FossilOpenAnswers6484OnlyWhenTheLineIsThere) {
  int16_t status = 0;
  SerialKit kit;
  MemoryLineState state;
  kit.SetFactory([&](int, bool) { return std::make_unique<MemoryLine>(state); });
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  EXPECT_EQ(status, 6484);
  EXPECT_TRUE(kit.IsOpen());

  // A factory returning no line leaves the port closed with status 0, and the line opened before
  // it is closed.
  kit.SetFactory([](int, bool) { return nullptr; });
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(kit.IsOpen());
  EXPECT_TRUE(state.closed);

  int16_t irq = 5;  // the direct-UART open leaves the IRQ it was given alone
  kit.PortOpen(1, irq, 0, 0, 0, 3, 0);
  EXPECT_EQ(irq, 5);
}

TEST(SerialKit, PassesPortAndModeToTheFactory) {
  int seenPort = 0;
  bool seenFossil = true;
  SerialKit kit([&](int port, bool fossil) {
    seenPort = port;
    seenFossil = fossil;
    return nullptr;
  });
  int16_t irq = 0;
  kit.PortOpen(3, irq, 0, 0, 0, 3, 0);
  EXPECT_EQ(seenPort, 3);
  EXPECT_FALSE(seenFossil);
}

TEST(SerialKit, ReadsInOrderAndPurgeDiscardsWhatWaits) {
  KitOnMemory k;
  k.Open();
  k.state.input = "ab";
  EXPECT_NE(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.kit.ReadChar(), 'a');
  // PurgeInput drops the waiting 'b', so ReadChar then returns 0, which is also its value when
  // nothing is waiting.
  k.kit.PurgeInput();
  EXPECT_EQ(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.kit.ReadChar(), 0);
  k.state.input = "\xff";
  // Byte 0xFF is returned as 255, not sign-extended.
  EXPECT_EQ(k.kit.ReadChar(), 0xff);
  EXPECT_EQ(k.raised, 0);
}

TEST(SerialKit, WithoutAnOpenPortNothingHappens) {
  SerialKit kit;
  kit.SendString("x");
  EXPECT_EQ(kit.CharWaiting(), 0);
  EXPECT_EQ(kit.ReadChar(), 0);
  EXPECT_EQ(kit.CarrierDropped(), 0);
  EXPECT_EQ(kit.WaitDescriptor(), -1);
  EXPECT_FALSE(kit.LineInherited());
}

TEST(SerialKit, CarrierLossEventRunsOncePerOpening) {
  KitOnMemory k;
  k.Open();
  // Only three bytes get through before the line hangs up, and the handler runs on that first
  // loss.
  k.state.hangUpAfterOutput = 3;
  k.kit.SendString("hello");
  EXPECT_EQ(k.state.output, "hel");
  EXPECT_EQ(k.raised, 1);
  k.kit.SendString("again");  // the handler's own output to the gone caller
  EXPECT_EQ(k.kit.CharWaiting(), 0);
  // A second loss on the same opening does not raise again, though CarrierDropped keeps reporting
  // it.
  EXPECT_EQ(k.raised, 1);
  EXPECT_NE(k.kit.CarrierDropped(), 0);

  k.state = MemoryLineState{};
  k.Open();
  // A new opening clears the dropped flag and re-arms the event, so the next loss raises it a
  // second time.
  EXPECT_EQ(k.kit.CarrierDropped(), 0);
  k.state.carrier = false;
  EXPECT_EQ(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.raised, 2);
}

TEST(SerialKit, CarrierLossWhileTheEventIsOffIsOnlyReportedWhenAsked) {
  KitOnMemory k;
  k.Open();
  k.kit.EnableCarrierEvent(false);
  k.state.carrier = false;
  k.kit.SendString("x");
  EXPECT_EQ(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.raised, 0);
  EXPECT_NE(k.kit.CarrierDropped(), 0);
}

TEST(SerialKit, BytesBeforeAHangUpAreStillRead) {
  KitOnMemory k;
  k.Open();
  k.state.input = "y";
  // Bytes already received are read before the hang-up is noticed; the loss is raised only once
  // the input is drained.
  k.state.hangUpWhenDrained = true;
  EXPECT_NE(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.kit.ReadChar(), 'y');
  EXPECT_EQ(k.raised, 0);
  EXPECT_EQ(k.kit.CharWaiting(), 0);
  EXPECT_EQ(k.raised, 1);
}

TEST(SerialKit, CarrierLostHandlerMayEndTheCall) {
  KitOnMemory k;
  k.Open();
  k.kit.BindCarrierLost([] { throw DoorExit{}; });
  k.state.carrier = false;
  // An exception thrown by the handler passes out through SendString unchanged.
  EXPECT_THROW(k.kit.SendString("x"), DoorExit);
}

TEST(SerialKit, AFloodWaitsInTheKernelAndLosesNothing) {
  test::FdPair in = test::MakePipe();
  test::FdPair out = test::MakePipe();
  SerialKit kit([&](int, bool) { return std::make_unique<StdioLine>(in.a.fd, out.b.fd, nullptr); });
  int16_t status = 0;
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  std::string sent;
  // 60000 bytes fit in a Linux pipe's default 64 KiB buffer, so this single-threaded write
  // completes before any read.
  for (int i = 0; i < 60000; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  test::WriteBytes(in.b.fd, sent);
  std::string read;
  while (kit.CharWaiting() != 0) read.push_back(static_cast<char>(kit.ReadChar()));
  EXPECT_EQ(read, sent);
  EXPECT_EQ(kit.WaitDescriptor(), in.a.fd);
}

// A backend whose carrier check reads the descriptor, as the real ones do: a byte that
// arrives just then is held in the backend until the next Receive.
class LateByteLine final : public LineBackend {
 public:
  bool Receive(std::string& out) override {
    out += held_;
    held_.clear();
    return true;
  }
  bool Send(std::string_view) override { return true; }
  bool CarrierPresent() override {
    held_ += late_;
    late_.clear();
    return true;
  }
  int ReadDescriptor() const override { return -1; }
  bool Inherited() const override { return true; }
  void Close() override {}

 private:
  std::string held_;
  std::string late_ = "k";
};

TEST(SerialKit, AByteTakenInByTheCarrierCheckIsReportedAtOnce) {
  // CharWaiting must report the byte that the carrier check moved into held_ in the same call, not
  // on a later one.
  SerialKit kit([](int, bool) { return std::make_unique<LateByteLine>(); });
  int16_t status = 0;
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  EXPECT_NE(kit.CharWaiting(), 0);
  EXPECT_EQ(kit.ReadChar(), 'k');
}

TEST(SerialKit, TakePendingInputHandsOverWhatWasReceived) {
  KitOnMemory k;
  k.Open();
  k.state.input = "rz";
  EXPECT_NE(k.kit.CharWaiting(), 0);
  // The taken bytes leave the kit, so nothing is waiting afterwards.
  EXPECT_EQ(k.kit.TakePendingInput(), "rz");
  EXPECT_EQ(k.kit.CharWaiting(), 0);
}

// The caller's window size and terminal type, as a telnet client tells them, are in the
// kit's terminal facts as soon as they arrive, and a later resize replaces the size.
TEST(SerialKit, TelnetWindowSizeAndTypeReachTheTerminalFacts) {
  test::FdPair sockets = test::MakeSocketPair();
  SerialKit kit([&](int, bool) { return std::make_unique<TelnetLine>(sockets.a.fd, false); });
  int16_t status = 0;
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  EXPECT_EQ(kit.Terminal().rows, 0);
  auto bytes = [](std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
  };
  // The client offers its window size and sends 100 columns by 40 rows as two-byte values, then
  // offers its terminal type.
  test::WriteBytes(sockets.b.fd, bytes({255, 251, 31, 255, 250, 31, 0, 100, 0, 40, 255, 240,
                                        255, 251, 24}));
  test::WriteBytes(sockets.b.fd, bytes({255, 250, 24, 0}) + "SYNCTERM" + bytes({255, 240}) + "x");
  ASSERT_TRUE(test::WaitReadable(kit.WaitDescriptor()));
  while (kit.CharWaiting() == 0) test::WaitReadable(kit.WaitDescriptor(), 100);
  EXPECT_EQ(kit.ReadChar(), 'x');
  EXPECT_EQ(kit.Terminal().rows, 40);
  EXPECT_EQ(kit.Terminal().columns, 100);
  EXPECT_EQ(kit.Terminal().type, "SYNCTERM");

  // A later size report of 80 by 25 replaces the old size while the terminal type stays.
  test::WriteBytes(sockets.b.fd, bytes({255, 250, 31, 0, 80, 0, 25, 255, 240}) + "y");
  while (kit.CharWaiting() == 0) test::WaitReadable(kit.WaitDescriptor(), 100);
  EXPECT_EQ(kit.Terminal().rows, 25);
  EXPECT_EQ(kit.Terminal().type, "SYNCTERM");
}

}  // namespace
}  // namespace mm
