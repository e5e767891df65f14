/*
 * Runs PromptInput through a ScriptedDoor whose sysop script types on both sides, to test the
 * sysop chat opened with F10 and the shell opened with F5 while the caller is at a prompt. Visible
 * strips escape sequences from what went down the line, and After chains searches so that pieces
 * are checked in order. Each test asks for a name, lets the script play, then checks the answer,
 * the door state and the caller's visible transcript.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "call/door.h"
#include "lintel/case_name.h"
#include "lintel/prompt_input.h"
#include "lintel/scripted_terminal.h"

namespace mm {
namespace {

using test::ScriptedDoor;

constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kEscape = "\x1b";

void AskName(Door& door) { PromptInput(door, 0, 0, 10, 0, 0, "Name? ", 11, 0, 0, 0, 1); }

// What the caller's screen shows, in order: the output without its escape sequences.
std::string Visible(const std::string& sent) {
  std::string text;
  // A sequence runs from ESC through its first letter, so "\x1b[1;33m" is dropped whole. An ESC as
  // the last byte just ends the loop.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      text += sent[i];
      continue;
    }
    while (i + 1 < sent.size() && !std::isalpha(static_cast<unsigned char>(sent[i + 1]))) ++i;
    ++i;  // the final letter
  }
  return text;
}

// Position of `piece` in `text` at or after `from`; npos when missing.
std::size_t After(const std::string& text, const std::string& piece, std::size_t from) {
  // A npos start carries through, so a chain of After calls ends in npos if any one piece is
  // missing.
  return from == std::string::npos ? std::string::npos : text.find(piece, from);
}

struct ChatClockCase {
  const char* name;
  // Lets gtest print a failing parameter by its name.
  friend void PrintTo(const ChatClockCase& c, std::ostream* os) { *os << c.name; }
  ClockReading start, end;
  const char* startText;
  const char* endText;
  // Length of the chat, which must come back as a negative TimeAdjustMinutes.
  int minutesBack;
};

class ChatClock : public ::testing::TestWithParam<ChatClockCase> {};

// The caller types "ab" and F10 opens the chat. The caller's Escape does not end it, but the
// sysop's does after the clock moves. After the press-enter, "c\r" finishes the answer, so "abc"
// shows the half answer survived.
TEST_P(ChatClock, BothSidesTypeEscapeEndsAndTheChatMinutesAreGivenBack) {
  const ChatClockCase& c = GetParam();
  ScriptedDoor d(c.start);
  d.OpenLine();
  // The door start is set 30 minutes before the chat; for example, 10:58 is minute 658, which
  // gives 628.
  d.door.state.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(c.start) - 30);
  d.sysop->Caller("ab")
      .Key(kF10)
      .Caller("hi sysop\r")
      .Local("hello\r")
      .Caller("x")
      .Local("y\r")
      .Caller(kEscape)  // the caller cannot end the chat
      .Local("z\r")
      .ClockAt(c.end)
      .Key(kEscape)
      .Caller("\r")  // the press-enter after the chat
      .Caller("c\r");

  AskName(d.door);

  const std::string sent = Visible(d.lineState.output);
  EXPECT_EQ(d.door.state.InputResult, "abc");
  // 10:58 to 11:03 gives 5. Across midnight, minute 2 minus minute 1438 is -1436, and it must wrap
  // by 1440 to 4.
  EXPECT_EQ(d.door.state.TimeAdjustMinutes, -c.minutesBack);
  EXPECT_EQ(d.door.state.ChatActive, 0);
  EXPECT_TRUE(d.sysop->Finished());

  std::size_t at = After(sent, std::string("Sysop CHAT active at ") + c.startText, 0);
  for (const char* piece : {"hi sysop", "hello", "x", "y", "z"}) at = After(sent, piece, at);
  at = After(sent, std::string("Sysop CHAT ended at ") + c.endText, at);
  ASSERT_NE(at, std::string::npos) << testing::PrintToString(sent);
  // The screen the caller had, prompt and half answer included, comes back.
  EXPECT_NE(After(sent, "Name? ab", at), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Chat, ChatClock,
                         ::testing::Values(ChatClockCase{"SameHour",
                                                         {2026, 12, 10, 10, 58, 0},
                                                         {2026, 12, 10, 11, 3, 0},
                                                         "10:58",
                                                         "11:03",
                                                         5},
                                           ChatClockCase{"AcrossMidnight",
                                                         {2026, 12, 10, 23, 58, 0},
                                                         {2026, 12, 11, 0, 2, 0},
                                                         "23:58",
                                                         "00:02",
                                                         4}),
                         test::CaseName());

// The second F10 is taken inside the chat, so each banner must appear exactly once. The last Enter
// answers the name prompt with an empty answer.
TEST(Chat, F10InsideAChatDoesNotStartAnother) {
  ScriptedDoor d;
  d.OpenLine();
  d.sysop->Key(kF10).Local("a").Key(kF10).Local("b\r").Key(kEscape).Caller("\r").Caller("\r");

  AskName(d.door);

  const std::string sent = Visible(d.lineState.output);
  auto countOf = [&](const std::string& piece) {
    int n = 0;
    for (auto at = sent.find(piece); at != std::string::npos; at = sent.find(piece, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(countOf("Sysop CHAT active"), 1);
  EXPECT_EQ(countOf("Sysop CHAT ended"), 1);
  EXPECT_TRUE(d.sysop->Finished());
}

// Do captures LocalDisplay in the middle of the chat. It must be on then and back off afterwards,
// with the local screen left all spaces.
TEST(Chat, LocalDisplayIsOnDuringTheChatAndPutBackAfter) {
  ScriptedDoor d;
  d.OpenLine();
  d.door.state.LocalDisplay = kNo;
  int displayInChat = kNo;
  d.sysop->Key(kF10)
      .Local("q")
      .Do([&] { displayInChat = d.door.state.LocalDisplay; })
      .Key(kEscape)
      .Caller("\r")
      .Caller("\r");

  AskName(d.door);

  EXPECT_EQ(displayInChat, kYes);
  EXPECT_EQ(d.door.state.LocalDisplay, kNo);
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      ASSERT_EQ(d.console.Screen().At(row, column).ch, ' ') << row << "," << column;
    }
  }
}

// The shell: a script stands in for the sysop's interactive shell.
TEST(Shell, RunsOnTheReleasedTerminalAndTheAnswerIsKept) {
  ScriptedDoor d;
  d.OpenLine();
  const std::filesystem::path marker = d.dir / "shell-ran";
  const std::filesystem::path script = d.dir / "fake-shell";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\necho yes > '" << marker.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  d.env.Set("SHELL", script.string());
  bool ranBeforeRelease = true;
  d.sysop->onRelease = [&] { ranBeforeRelease = std::filesystem::exists(marker); };
  d.sysop->Caller("ab").Key(kF5).Caller("\r").Caller("c\r");

  AskName(d.door);

  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(ranBeforeRelease);
  EXPECT_EQ(d.sysop->releases, 1);
  EXPECT_EQ(d.sysop->reacquires, 1);
  EXPECT_EQ(d.door.state.InputResult, "abc");
  const std::string sent = Visible(d.lineState.output);
  std::size_t at = After(sent, "Sysop has exited to DOS ...", 0);
  at = After(sent, "I'm back. Thanks for waiting!", at);
  ASSERT_NE(at, std::string::npos) << sent;
  EXPECT_NE(After(sent, "Name? ab", at), std::string::npos);
}

}  // namespace
}  // namespace mm
