#include "app/launcher/launcher_log.h"

#include <sys/wait.h>

#include <cstring>

namespace mm {
namespace {

std::string Timestamp(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string CallHead(std::time_t when, int node, std::string_view peer) {
  return Timestamp(when) + " node " + std::to_string(node) + " from " + std::string(peer) + ":";
}

}  // namespace

std::string CallStartedLine(std::time_t when, int node, std::string_view peer,
                            std::string_view name) {
  return CallHead(when, node, peer) + " \"" + std::string(name) + "\" started\n";
}

std::string CallEndedLine(std::time_t when, int node, std::string_view peer, std::string_view name,
                          long long seconds, std::string_view how) {
  std::string line = CallHead(when, node, peer);
  if (!name.empty()) line += " \"" + std::string(name) + "\"";
  return line + " ended after " + std::to_string(seconds) + " s, " + std::string(how) + "\n";
}

std::string CallRefusedLine(std::time_t when, std::string_view peer) {
  return Timestamp(when) + " from " + std::string(peer) + ": refused, all lines are busy\n";
}

std::string HowCallEnded(bool named, int waitStatus, int nameTimeoutSeconds) {
  if (WIFSIGNALED(waitStatus)) {
    int signal = WTERMSIG(waitStatus);
    return std::string(named ? "the door" : "the call") + " was ended by signal " +
           std::to_string(signal) + " (" + ::strsignal(signal) + ")";
  }
  int code = WEXITSTATUS(waitStatus);
  if (code == kDoorNotStarted) return "the door could not be started (code 127)";
  if (named) return "the door exited with code " + std::to_string(code);
  if (code == kCallerLeftUnnamed) return "the caller left before giving a name";
  if (code == kCallerGaveNoName) {
    return "no name given within " + std::to_string(nameTimeoutSeconds) + " s";
  }
  return "the call ended before the door started (code " + std::to_string(code) + ")";
}

}  // namespace mm
