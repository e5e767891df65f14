#pragma once
// The files one telnet call needs in its private node directory: a DOOR32.SYS describing
// the caller and the socket, and the door configuration file pointing at it.
#include <filesystem>
#include <string>
#include <string_view>

namespace mm {

struct NodeCall {
  std::string callerName;
  int socketDescriptor = -1;
  int nodeNumber = 1;
};

// Whether the door would take a command line holding `text` for a local run, with no caller
// line at all: it looks for "LOCAL" anywhere in it, in any case. No path the launcher hands
// the door may.
bool DoorWouldRunLocal(std::string_view text);

// The eleven DOOR32.SYS lines, CR LF ended: telnet, the socket, 38400, the board id,
// record 1, the name twice, security 10, 60 minutes, ANSI, the node.
std::string Door32Text(const NodeCall& call);

// Board "Telnet", the sysop named "Sysop Telnet".
std::string DoorConfigurationText(const std::filesystem::path& door32Path);

// Writes both files into `nodeDirectory` and returns the configuration file's path, or an
// empty path when a file could not be written completely.
std::filesystem::path WriteNodeFiles(const std::filesystem::path& nodeDirectory,
                                     const NodeCall& call);

}  // namespace mm
