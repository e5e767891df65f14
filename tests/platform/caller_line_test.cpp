/*
 * Tests OpenCallerLine, which chooses the caller's line from the environment, the board's handover
 * and a port number. A MURAL_CONNECT target makes the door connect back over TCP, as a plain byte
 * stream or, with a telnet scheme, speaking telnet. A handed-over socket or terminal is used as
 * given and left open after Close. Otherwise the line may be standard input and output or the
 * serial device MURAL_COMn names, depending on the other arguments. Each test drives a loopback
 * socket, a socket pair or a pseudo-terminal from the far end and checks bytes, negotiation,
 * carrier loss and terminal settings; a null result means nothing opened.
 */
#include "platform/line/caller_line.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/line/uart_line.h"
#include "platform/line_fixtures.h"
#include "support/temp_dir.h"

namespace mm {
namespace {

using test::Fd;
using test::FdPair;

// Builds a string from byte values, so NUL and 255 can be written as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A board waiting on 127.0.0.1 for the door to connect back.
struct LoopbackListener {
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
  Fd socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  int port = 0;
  LoopbackListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(socket.fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(socket.fd, 1) != 0 ||
        getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      // On any failure the port stays 0, which the tests check before going on.
      return;
    }
    port = ntohs(address.sin_port);
  }
  std::string Target() const { return "127.0.0.1:" + std::to_string(port); }
  Fd Accept() {
    // If the door never connects, an empty Fd is returned rather than blocking in accept.
    if (!test::WaitReadable(socket.fd)) return Fd();
    return Fd(accept4(socket.fd, nullptr, nullptr, SOCK_CLOEXEC));
  }
};

MapEnvironment EnvWith(const std::string& name, const std::string& value) {
  MapEnvironment env;
  env.Set(name, value);
  return env;
}

std::unique_ptr<LineBackend> ConnectBack(const std::string& target) {
  MapEnvironment env = EnvWith("MURAL_CONNECT", target);
  // Only MURAL_CONNECT is set, with an empty handover and port 1.
  return OpenCallerLine(env, LineHandover{}, 1, false);
}

// A board's socket mode relays the caller's bytes as they are: a CP437 0xFF goes out once.
TEST(CallerLineConnectBack, IsAPlainByteStreamByDefault) {
  LoopbackListener board;
  ASSERT_NE(board.port, 0);
  auto line = ConnectBack(board.Target());
  ASSERT_NE(line, nullptr);
  Fd peer = board.Accept();
  ASSERT_GE(peer.fd, 0);
  EXPECT_TRUE(line->Inherited());

  EXPECT_TRUE(line->Send(Bytes({'a', 255, 'b'})));
  EXPECT_EQ(test::ReadBytes(peer.fd, 3), Bytes({'a', 255, 'b'}));  // no negotiation either
  test::WriteBytes(peer.fd, "hi\r" + Bytes({255, 251, 1}));
  // In this mode the telnet command bytes reach the door as data, with nothing answered or
  // doubled.
  EXPECT_EQ(test::ReceiveBytes(*line, 6), "hi\r" + Bytes({255, 251, 1}));

  line->Close();
  // An empty read means the door closed its end.
  EXPECT_EQ(test::ReadBytes(peer.fd, 1), "");  // the door's connection is closed at the end
}

TEST(CallerLineConnectBack, SpeaksTelnetWhenTheTargetSaysSo) {
  LoopbackListener board;
  ASSERT_NE(board.port, 0);
  // The telnet scheme is what switches negotiation on.
  auto line = ConnectBack("telnet://" + board.Target());
  ASSERT_NE(line, nullptr);
  Fd peer = board.Accept();
  ASSERT_GE(peer.fd, 0);
  // The door asks for the caller's window size and terminal type.
  EXPECT_EQ(test::ReadBytes(peer.fd, 6), Bytes({255, 253, 31, 255, 253, 24}));

  test::WriteBytes(peer.fd, Bytes({255, 251, 1}) + "hi\r" + Bytes({0, 255, 255}));
  // Of "hi", CR, NUL, 255, 255 only four bytes arrive: the negotiation is consumed, the NUL after
  // CR is dropped, and the doubled 255 becomes one.
  EXPECT_EQ(test::ReceiveBytes(*line, 4), "hi\r" + Bytes({255}));
  EXPECT_EQ(test::ReadBytes(peer.fd, 3), Bytes({255, 254, 1}));  // the caller's echo refused
  EXPECT_TRUE(line->Send(Bytes({'a', 255, 'b'})));
  // An outgoing 255 is doubled, since telnet treats a single one as a command.
  EXPECT_EQ(test::ReadBytes(peer.fd, 4), Bytes({'a', 255, 255, 'b'}));

  line->Close();
  EXPECT_EQ(test::ReadBytes(peer.fd, 1), "");
}

TEST(CallerLineConnectBack, AddressMayBeBracketed) {
  LoopbackListener board;
  auto line = ConnectBack("[127.0.0.1]:" + std::to_string(board.port));
  ASSERT_NE(line, nullptr);
  Fd peer = board.Accept();
  EXPECT_TRUE(line->Send("ok"));
  EXPECT_EQ(test::ReadBytes(peer.fd, 2), "ok");
}

TEST(CallerLineConnectBack, BoardResettingTheConnectionIsCarrierLoss) {
  LoopbackListener board;
  auto line = ConnectBack(board.Target());
  ASSERT_NE(line, nullptr);
  Fd peer = board.Accept();
  linger hard{1, 0};
  // With SO_LINGER on and a zero timeout, closing resets the connection instead of ending it in
  // order.
  setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  peer.Close();
  // The reset makes the line readable, and then the line must report no carrier and fail to send.
  ASSERT_TRUE(test::WaitReadable(line->ReadDescriptor()));
  EXPECT_FALSE(line->CarrierPresent());
  EXPECT_FALSE(line->Send("x"));
}

TEST(CallerLineConnectBack, TransferModeKeepsBinaryBytes) {
  LoopbackListener board;
  auto line = ConnectBack("telnet://" + board.Target());
  ASSERT_NE(line, nullptr);
  Fd peer = board.Accept();
  // In transfer mode the NUL after CR is kept, though a doubled 255 still arrives as one byte.
  line->SetTransferMode(true);
  test::WriteBytes(peer.fd, Bytes({'\r', 0, '\r', '\n', 255, 255, 24}));
  EXPECT_EQ(test::ReceiveBytes(*line, 5), Bytes({'\r', 0, '\r', '\n', 255, 24}));
}

TEST(CallerLineConnectBack, UnusableTargetsOpenNothing) {
  LoopbackListener closed;
  // The port was free while the listener held it; closing it leaves a port where a connect is
  // refused.
  int unusedPort = closed.port;
  closed.socket.Close();
  // Targets lacking a port or host, with port 0, a port over 65535, a non-digit, an unclosed
  // bracket, a scheme with no target, or a scheme without slashes.
  for (const std::string& target : std::vector<std::string>{
           "127.0.0.1", "127.0.0.1:", ":2323", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:23x",
           "[127.0.0.1:23", "telnet://", "telnet:127.0.0.1:23",
           "127.0.0.1:" + std::to_string(unusedPort)}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(ConnectBack(target), nullptr);
  }
}

TEST(CallerLineHandover, TelnetSocketIsUsedAndLeftOpen) {
  FdPair pair = test::MakeSocketPair();
  MapEnvironment env;
  // Type 2 with a socket: the door starts the same window size and terminal type requests as on
  // connect-back.
  auto line = OpenCallerLine(env, LineHandover{2, pair.a.fd}, 1, false);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->Inherited());
  EXPECT_EQ(line->ReadDescriptor(), pair.a.fd);
  EXPECT_EQ(test::ReadBytes(pair.b.fd, 6), Bytes({255, 253, 31, 255, 253, 24}));
  test::WriteBytes(pair.b.fd, "y\r\n" + Bytes({255, 253, 3}));
  EXPECT_EQ(test::ReceiveBytes(*line, 2), "y\r");
  EXPECT_EQ(test::ReadBytes(pair.b.fd, 3), Bytes({255, 251, 3}));  // takes SUPPRESS-GO-AHEAD
  EXPECT_TRUE(line->Send(Bytes({255})));
  // The handed-over socket speaks telnet too, so a sent 255 is doubled.
  EXPECT_EQ(test::ReadBytes(pair.b.fd, 2), Bytes({255, 255}));
  line->Close();
  // F_GETFD succeeds only on an open descriptor, so the handed-over socket survives Close.
  EXPECT_NE(fcntl(pair.a.fd, F_GETFD), -1);
}

TEST(CallerLineHandover, SerialDescriptorIsRawWhileUsedAndLeftOpen) {
  FdPair pty = test::MakePty();
  termios found{};
  tcgetattr(pty.b.fd, &found);
  MapEnvironment env;
  auto line = OpenCallerLine(env, LineHandover{1, pty.b.fd}, 1, true);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->Inherited());
  test::WriteBytes(pty.a.fd, "a\r");
  EXPECT_EQ(test::ReceiveBytes(*line, 2), "a\r");
  line->Close();
  termios after{};
  tcgetattr(pty.b.fd, &after);
  // Close puts the terminal's local flags back as they were found.
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_NE(fcntl(pty.b.fd, F_GETFD), -1);
}

TEST(CallerLineHandover, DescriptorsOfTheWrongKindOpenNothing) {
  FdPair pipe = test::MakePipe();
  FdPair sockets = test::MakeSocketPair();
  // A duplicate closed at once gives a descriptor number that is not open.
  Fd unused(dup(pipe.a.fd));
  int closedFd = unused.fd;
  unused.Close();
  MapEnvironment env;
  struct Case {
    int commType;
    int handle;
  };
  // Type 2 with a pipe or a closed number, and type 1 with a pipe, a socket or a closed number.
  for (Case c : {Case{2, pipe.a.fd}, Case{2, closedFd}, Case{1, pipe.a.fd}, Case{1, sockets.a.fd},
                 Case{1, closedFd}}) {
    SCOPED_TRACE(std::to_string(c.commType) + " on " + std::to_string(c.handle));
    EXPECT_EQ(OpenCallerLine(env, LineHandover{c.commType, c.handle}, 1, true), nullptr);
  }
}

// A board's drop file that names a serial or telnet line without a descriptor never sends
// the door to a serial port instead.
TEST(CallerLineHandover, AMissingDescriptorIsNoReasonToOpenAPort) {
  FdPair pty = test::MakePty();
  // MURAL_COM1 names a working pseudo-terminal, so only the handover decides the outcome.
  MapEnvironment env = EnvWith("MURAL_COM1", ttyname(pty.b.fd));
  for (int commType : {1, 2, 9}) {
    SCOPED_TRACE(commType);
    EXPECT_EQ(OpenCallerLine(env, LineHandover{commType, -1}, 1, false), nullptr);
  }
  // With an empty handover and port 1, the same environment opens the named device.
  EXPECT_NE(OpenCallerLine(env, LineHandover{}, 1, false), nullptr);  // the port is there
}

TEST(CallerLineFossil, NoHandoverMeansStandardInputOutput) {
  MapEnvironment env;
  for (LineHandover handover :
       {LineHandover{}, LineHandover{0, -1}, LineHandover{0, 7}, LineHandover{2, -1}}) {
    auto line = OpenCallerLine(env, handover, 1, true);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ReadDescriptor(), 0);
    EXPECT_TRUE(line->Inherited());
    line->Close();
  }
}

TEST(UartDevicePath, NamedByEnvironmentOrTheStandardDevice) {
  MapEnvironment env = EnvWith("MURAL_COM2", "/dev/ttyUSB0");
  // Unnamed ports map to /dev/ttyS with one less than the port number, MURAL_COM2 overrides port
  // 2, and port 0 gives an empty path.
  EXPECT_EQ(UartDevicePath(env, 1), "/dev/ttyS0");
  EXPECT_EQ(UartDevicePath(env, 2), "/dev/ttyUSB0");
  EXPECT_EQ(UartDevicePath(env, 4), "/dev/ttyS3");
  EXPECT_EQ(UartDevicePath(env, 0), "");
}

TEST(CallerLineUart, DeviceByNameIsRawWithoutHangUpOnCloseAndRestored) {
  FdPair pty = test::MakePty();
  termios found{};
  tcgetattr(pty.b.fd, &found);
  // HUPCL is set first so the test can see that opening clears it.
  found.c_cflag |= HUPCL;
  tcsetattr(pty.b.fd, TCSANOW, &found);
  MapEnvironment env = EnvWith("MURAL_COM2", ttyname(pty.b.fd));

  auto line = OpenCallerLine(env, LineHandover{}, 2, false);
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->Inherited());
  termios during{};
  tcgetattr(pty.b.fd, &during);
  EXPECT_FALSE(during.c_cflag & HUPCL);
  // While open, the device is raw: no line editing and no echo.
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(line->Send("menu\r\n"));
  EXPECT_EQ(test::ReadBytes(pty.a.fd, 6), "menu\r\n");
  test::WriteBytes(pty.a.fd, "2\r");
  EXPECT_EQ(test::ReceiveBytes(*line, 2), "2\r");
  EXPECT_TRUE(line->CarrierPresent());

  line->Close();
  termios after{};
  tcgetattr(pty.b.fd, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  // Local flags are restored on Close, but HUPCL stays cleared.
  EXPECT_FALSE(after.c_cflag & HUPCL);
}

TEST(CallerLineUart, CallerHangingUpIsCarrierLoss) {
  FdPair pty = test::MakePty();
  MapEnvironment env = EnvWith("MURAL_COM1", ttyname(pty.b.fd));
  auto line = OpenCallerLine(env, LineHandover{}, 1, false);
  ASSERT_NE(line, nullptr);
  // Closing the master end hangs up the terminal, which the door's side sees as readable with no
  // carrier.
  pty.a.Close();
  ASSERT_TRUE(test::WaitReadable(line->ReadDescriptor()));
  EXPECT_FALSE(line->CarrierPresent());
  EXPECT_FALSE(line->Send("x"));
}

TEST(CallerLineUart, ADeviceThatIsNoTerminalOpensNothing) {
  test::TempDir dir;
  std::ofstream(dir / "notatty") << "x";
  using Device = std::pair<std::string, int>;
  // A regular file, a path that does not exist, and an empty name with port 0.
  for (const auto& [device, port] : {Device{(dir / "notatty").string(), 1},
                                     Device{(dir / "missing").string(), 1}, Device{"", 0}}) {
    SCOPED_TRACE(device);
    MapEnvironment env = EnvWith("MURAL_COM1", device);
    EXPECT_EQ(OpenCallerLine(env, LineHandover{}, port, false), nullptr);
  }
}

}  // namespace
}  // namespace mm
