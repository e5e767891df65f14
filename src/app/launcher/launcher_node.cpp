/*
 * Builds the text of one call's DOOR32.SYS and of the door configuration file, then writes both
 * into the call's node directory. The configuration's first line is the DOOR32.SYS path, so
 * WriteNodeFiles writes that file first and returns only the configuration path for the door's
 * command line. DoorWouldRunLocal is a case-blind search for the word the door treats as a local
 * run; the server uses it to screen directory paths.
 */
#include "app/launcher/launcher_node.h"

#include <cctype>
#include <fstream>
#include <initializer_list>

namespace mm {
namespace {

std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string text;
  // Every line gets CR LF, the last one included: {"a", "b"} gives "a\r\nb\r\n".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps the CR LF pairs exactly as built, and trunc replaces a file left by an
  // earlier call on the same node.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer before good() is read, so a failure to write the last buffered
  // bytes also makes this return false.
  out.close();
  return out.good();
}

}  // namespace

bool DoorWouldRunLocal(std::string_view text) {
  constexpr std::string_view kLocal = "LOCAL";
  // Writing the bound as at + size <= text.size() keeps the unsigned arithmetic from wrapping on
  // text shorter than five bytes; empty text returns false. Example: "/tmp/LoCaLx" matches at 5.
  for (std::size_t at = 0; at + kLocal.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < kLocal.size() && same; ++i) {
      // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
      same = std::toupper(static_cast<unsigned char>(text[at + i])) == kLocal[i];
    }
    if (same) return true;
  }
  return false;
}

std::string Door32Text(const NodeCall& call) {
  return CrLfLines({"2", std::to_string(call.socketDescriptor), "38400", "MURALMAKER", "1",
                    call.callerName, call.callerName, "10", "60", "1",
                    std::to_string(call.nodeNumber)});
}

std::string DoorConfigurationText(const std::filesystem::path& door32Path) {
  return CrLfLines({door32Path.string(), "Telnet", "Sysop", "Telnet"});
}

std::filesystem::path WriteNodeFiles(const std::filesystem::path& nodeDirectory,
                                     const NodeCall& call) {
  std::filesystem::path door32 = nodeDirectory / "DOOR32.SYS";
  std::filesystem::path config = nodeDirectory / "MURAL.CFG";
  // The configuration file is not written when DOOR32.SYS fails; if only the configuration fails,
  // DOOR32.SYS stays on disk but the result is still empty.
  if (!WriteWhole(door32, Door32Text(call)) || !WriteWhole(config, DoorConfigurationText(door32))) {
    return {};
  }
  return config;
}

}  // namespace mm
