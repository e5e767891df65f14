#pragma once
// Opens the backend that carries the caller for a port request.
#include <memory>

#include "platform/system/environment.h"
#include "platform/line/line_backend.h"

namespace mm {

// How a DOOR32.SYS board handed the line over; commType -1 when the drop file said nothing.
struct LineHandover {
  int commType = -1;  // 0 local, 1 serial descriptor, 2 telnet socket descriptor
  int handle = -1;    // inherited descriptor
};

// Chooses and opens the caller's line:
//  - MURAL_CONNECT=host:port: connect there, a plain byte stream (telnet://host:port: telnet);
//  - a DOOR32.SYS telnet socket or serial descriptor: that inherited descriptor, and nothing
//    else when it is not one;
//  - FOSSIL: standard input/output (raw mode while the call lasts when it is a terminal);
//  - otherwise direct UART: the device of MURAL_COM<port>, default /dev/ttyS<port-1>.
// Returns null when the line cannot be opened.
std::unique_ptr<LineBackend> OpenCallerLine(const Environment& env, const LineHandover& handover,
                                            int port, bool fossil);

}  // namespace mm
