#pragma once
// The launcher's lines on standard error: one when a call starts, one when it ends, one for
// a caller turned away.
#include <ctime>
#include <string>
#include <string_view>

namespace mm {

// Exit codes of a call's process before it becomes the door.
inline constexpr int kCallerLeftUnnamed = 0;
inline constexpr int kCallerGaveNoName = 3;
inline constexpr int kDoorNotStarted = 127;

std::string CallStartedLine(std::time_t when, int node, std::string_view peer,
                            std::string_view name);
// `name` is empty when the caller never gave one.
std::string CallEndedLine(std::time_t when, int node, std::string_view peer, std::string_view name,
                          long long seconds, std::string_view how);
std::string CallRefusedLine(std::time_t when, std::string_view peer);

// How a call's process ended, from its wait status; `named` says whether it had become the
// door (its exit code is then the door's).
std::string HowCallEnded(bool named, int waitStatus, int nameTimeoutSeconds);

}  // namespace mm
