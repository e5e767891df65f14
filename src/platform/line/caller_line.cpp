/*
 * Opens the line that carries the caller. The first match wins: a MURAL_CONNECT target, then a
 * descriptor handed over by the board, then standard input and output for FOSSIL, then a UART
 * device. A connect target is split into host and port, resolved with getaddrinfo, and each
 * address is tried in turn under a time limit. Every backend gets a ProcessHangupSignal.
 */
#include "platform/line/caller_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/system/fd_io.h"
#include "platform/line/stdio_line.h"
#include "platform/line/telnet_line.h"
#include "platform/line/uart_line.h"

namespace mm {
namespace {

// The limit applies to each address tried, so a host with several addresses can take a multiple of
// it.
constexpr int kConnectMillis = 10000;
constexpr std::string_view kTelnetScheme = "telnet://";
// These match LineHandover::commType: 1 means a serial descriptor, 2 a telnet socket.
constexpr int kSerialHandover = 1;
constexpr int kTelnetHandover = 2;

struct HostPort {
  std::string host;
  std::string port;
};

// "host:port", "[v6-address]:port" or "v6-address:port" split at the last colon.
std::optional<HostPort> SplitHostPort(const std::string& text) {
  // Splitting at the last colon lets a bare IPv6 address work: "::1:2323" gives host "::1" and
  // port "2323". Text with no colon, a leading colon or a trailing colon is rejected.
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  std::string host = text.substr(0, colon);
  std::string port = text.substr(colon + 1);
  if (host.front() == '[') {
    // "[]" and a bracket without its closing bracket are rejected; otherwise the brackets are
    // stripped.
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  }
  // At most five digits keeps stoi from overflowing. "70000" passes this check but fails the range
  // test below, as does port 0.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  if (std::stoi(port) < 1 || std::stoi(port) > 65535) return std::nullopt;
  return HostPort{host, port};
}

bool ConnectWithin(int fd, const sockaddr* address, socklen_t length) {
  // The connect is made non-blocking so poll can bound the wait; the original flags are put back
  // only on success.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool connected = connect(fd, address, length) == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&p, 1, kConnectMillis);
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t size = sizeof error;
    // SO_ERROR holds the outcome of the pending connect. A poll that returns 0 means the time ran
    // out.
    connected = ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  return connected && fcntl(fd, F_SETFL, flags) == 0;
}

int ConnectBack(const std::string& target) {
  auto where = SplitHostPort(target);
  if (!where) return -1;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(where->host.c_str(), where->port.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // The loop stops at the first address that connects.
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (!ConnectWithin(fd, a->ai_addr, a->ai_addrlen)) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    int on = 1;  // each echoed key goes out at once
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

std::unique_ptr<LineBackend> OpenHandedOver(const LineHandover& handover) {
  // A handover that is not the promised kind of descriptor gives null, with no fallback to another
  // line.
  if (!IsOpenDescriptor(handover.handle)) return nullptr;
  if (handover.commType == kTelnetHandover) {
    if (!IsSocket(handover.handle)) return nullptr;
    return std::make_unique<TelnetLine>(handover.handle, false,
                                        std::make_unique<ProcessHangupSignal>());
  }
  if (handover.commType != kSerialHandover || !isatty(handover.handle)) return nullptr;
  return std::make_unique<UartLine>(handover.handle, true, std::make_unique<ProcessHangupSignal>());
}

// A board's socket mode relays the caller's bytes as they are; only a target written as
// telnet://host:port speaks telnet.
std::unique_ptr<LineBackend> OpenConnectBack(std::string target) {
  bool telnet = target.starts_with(kTelnetScheme);
  if (telnet) target.erase(0, kTelnetScheme.size());
  int fd = ConnectBack(target);
  if (fd < 0) return nullptr;
  if (telnet) return std::make_unique<TelnetLine>(fd, true, std::make_unique<ProcessHangupSignal>());
  // The same socket serves for both reading and writing.
  return std::make_unique<StdioLine>(fd, fd, std::make_unique<ProcessHangupSignal>(), true);
}

}  // namespace

std::unique_ptr<LineBackend> OpenCallerLine(const Environment& env, const LineHandover& handover,
                                            int port, bool fossil) {
  // An empty MURAL_CONNECT is ignored.
  if (auto target = env.Get("MURAL_CONNECT"); target && !target->empty()) {
    return OpenConnectBack(*target);
  }
  // A descriptor the drop file promised and did not give is never a reason to try a port.
  if (handover.commType > 0 && (handover.handle >= 0 || !fossil)) return OpenHandedOver(handover);
  if (fossil) return OpenStdioLine();
  // The last choice, when there is no connect target, no handover and no FOSSIL.
  return OpenUartDevice(UartDevicePath(env, port));
}

}  // namespace mm
