/*
 * Tests PromptInput, the line editor that reads a caller's answer into InputResult, along with
 * KeyCode, PressEnter and PagePrompt. Tests queue the caller's keystrokes on the memory line
 * before asking and then check the answer, the echo sent back, and any bytes left unread. Cursor
 * and function key sequences are swallowed as non-text, and each kind of line end counts as one
 * Enter. Long answers wrap at a word, a length limit can end an answer by itself, and time-outs
 * answer "-1". Custom clocks show that time keeps passing under a flood of input, and that the
 * loop sleeps instead of spinning.
 */
#include "lintel/prompt_input.h"

#include <gtest/gtest.h>

#include <string>

#include "lintel/case_name.h"
#include "platform/system/door_error.h"
#include "support/flood_line.h"
#include "support/test_door.h"

namespace mm {
namespace {

using test::TestDoor;

std::string Esc(const std::string& rest) { return "\x1b" + rest; }

// A remote call with plenty of time; the caller's bytes are all there from the start.
void MakeRemoteCall(TestDoor& t, const std::string& typed, int ansi = 0) {
  // All typed bytes are already on the line when the prompt starts, so each test controls its
  // input exactly.
  t.OpenLine();
  DoorState& s = t.door.state;
  s.ProgramName = "MURALMAKER";
  s.DropFileKind = kDropGtUser;
  s.CommandLine = "GALLERY.CFG";
  s.TimeLeftNow = s.TimeLeftMinutes = 60;
  s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(t.clock.Now()));
  s.KeyboardTimeout = 240;
  // 0 gives a plain terminal; kYes gives ANSI and colour.
  s.AnsiCapable = s.ColourCapable = ansi;
  s.CursorRow = s.CursorColumn = 1;
  t.lineState.input = typed;
}

void Ask(Door& door, int maxLength, int autoReturn, int echo, int32_t timeout = 0) {
  // Only length limit, time-out, auto-return and echo vary here; the other arguments are held
  // fixed for every test.
  PromptInput(door, maxLength, timeout, 7, 0, autoReturn, "", 7, 0, 0, 0, echo);
}

TEST(KeyCode, PlainKeysGiveTheirCodeExtendedKeysTheScanCodeTimes256) {
  struct Case {
    std::string key;
    int32_t code;
  };
  TestDoor t;
  // An extended key is a NUL followed by its scan code, and the code is the scan code times 256:
  // ';' (59) gives 15104 and 'H' (72) gives 18432. "\xff" gives 255, so the byte is taken as
  // unsigned.
  for (const Case& c : {Case{"a", 97}, Case{"\r", 13}, Case{std::string("\0;", 2), 15104},
                        Case{std::string("\0H", 2), 18432}, Case{"\xff", 255}}) {
    KeyCode(t.door, c.key);
    EXPECT_EQ(t.door.state.LastKeyCode, c.code);
  }
}

struct EditCase {
  const char* name;
  std::string typed;
  // autoReturn 1 ends the answer when the limit is reached, and 2 leaves the limit unenforced.
  // fossil 1 discards '*'.
  int maxLength, autoReturn, fossil;
  std::string answer;
  std::string leftUnread;
};

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, TheAnswerFollowsTheKeys) {
  const EditCase& c = GetParam();
  TestDoor t;
  MakeRemoteCall(t, c.typed);
  t.door.state.FossilMode = c.fossil;
  Ask(t.door, c.maxLength, c.autoReturn, 1);
  EXPECT_EQ(t.door.state.InputResult, c.answer);
  std::string unread;
  while (int ch = t.kit.ReadChar()) unread += static_cast<char>(ch);
  EXPECT_EQ(unread, c.leftUnread);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(EditCase{"CarriageReturnEnds", "abc\rxy", 0, 0, 0, "abc", "xy"},
                      EditCase{"OneKeyMenuEndsByItself", "yz", 1, 1, 0, "y", "z"},
                      EditCase{"EmptyAnswer", "\r", 1, 1, 0, "", ""},
                      EditCase{"LimitRefusesMore", "abcd\r", 3, 0, 0, "abc", ""},
                      EditCase{"LimitNotEnforced", "abcd\r", 2, 2, 0, "abcd", ""},
                      EditCase{"Backspace", "ab\bc\r", 0, 0, 0, "ac", ""},
                      EditCase{"BackspaceOnEmptyChangesNothing", "\b\ba\r", 0, 0, 0, "a", ""},
                      EditCase{"BackspaceMakesRoomUnderTheLimit", "ab\bcd\r", 2, 0, 0, "ac", ""},
                      EditCase{"ControlAndHighCharactersIgnored",
                               "a\x01\x1b\xe9"
                               "b\r",
                               0, 0, 0, "ab", ""},
                      EditCase{"DeleteErasesLikeBackspace",
                               "ab\x7f"
                               "c\r",
                               0, 0, 0, "ac", ""},
                      EditCase{"ArrowKeysAreNoText", "1\x1b[A2\x1bOB3\x1b[1;5D\r", 0, 0, 0, "123", ""},
                      EditCase{"FunctionKeysAreNoText",
                               "\x1bOPa\x1b[15~b\x1b[[Ac\x1b[24~\x1b[1;2Q\r", 0, 0, 0, "abc", ""},
                      EditCase{"DeleteKeyErasesLikeBackspace", "ab\x1b[3~c\r", 0, 0, 0, "ac", ""},
                      EditCase{"HomeEndPageAndInsertAreNoText",
                               "\x1b[H\x1b[4~\x1b[5~\x1b[2~\x1bOFx\r", 0, 0, 0, "x", ""},
                      EditCase{"StrayCursorReportIsNoText", "\x1b[12;40Rok\r", 0, 0, 0, "ok", ""},
                      EditCase{"OneKeyMenuTakesNoSequence", "\x1b[Bqz", 1, 1, 0, "q", "z"},
                      EditCase{"EscapeThenEnterAreTwoKeys", "a\x1b\rb", 0, 0, 0, "a", "b"},
                      EditCase{"LineFeedAloneIsEnter", "ab\ncd", 0, 0, 0, "ab", "cd"},
                      EditCase{"FossilDiscardsStar", "a*b\r", 0, 0, 1, "ab", ""},
                      EditCase{"DirectLineKeepsStar", "a*b\r", 0, 0, 0, "a*b", ""}),
    test::CaseName());

TEST(PromptInput, EachLineEndTheCallersTerminalSendsIsOneEnter) {
  TestDoor t;
  // "\r\n" and "\r\0" are each one Enter, as is a lone "\n". A second "\n" is a further Enter and
  // gives the empty fourth answer.
  MakeRemoteCall(t, std::string("ab\r\ncd\r") + '\0' + "ef\n\ngh\r");
  for (const char* answer : {"ab", "cd", "ef", "", "gh"}) {
    Ask(t.door, 0, 0, 1);
    EXPECT_EQ(t.door.state.InputResult, answer);
  }
  // The partner byte after each carriage return was consumed along with it, so none is left.
  EXPECT_EQ(t.kit.CharWaiting(), 0);
}

TEST(PromptInput, ALoneEscapeFromTheCallerIsNoTextAndHoldsNothingUp) {
  TestDoor t;
  MakeRemoteCall(t, "a\x1b");
  // Two-second time-out. The lone Escape is neither echoed nor kept, and the answer still times
  // out.
  Ask(t.door, 0, 0, 1, 2);
  EXPECT_EQ(t.door.state.InputResult, "-1");
  EXPECT_EQ(t.lineState.output, "a");
}

TEST(PromptInput, LimitRefusalRingsTheCallersBell) {
  TestDoor t;
  MakeRemoteCall(t, "abcd\r");
  Ask(t.door, 3, 0, 1);
  // Only the refused 'd' rings the bell, once; the Enter then ends the line.
  EXPECT_EQ(t.lineState.output, "abc\a\r\n");
}

struct EchoCase {
  const char* name;
  int echo;
  std::string typed;
  std::string sent;
};

class Echo : public ::testing::TestWithParam<EchoCase> {};

TEST_P(Echo, ShowsTheCharactersStarsOrNothing) {
  const EchoCase& c = GetParam();
  TestDoor t;
  MakeRemoteCall(t, c.typed);
  Ask(t.door, 0, 0, c.echo);
  EXPECT_EQ(t.lineState.output, c.sent);
}

INSTANTIATE_TEST_SUITE_P(Modes, Echo,
                         ::testing::Values(EchoCase{"Shown", 1, "a{b{\r", "a{b{\r\n"},
                                           EchoCase{"Masked", kEchoMask, "pw\bd\r", "**\b \b*\r\n"},
                                           EchoCase{"HiddenStillErases", 0, "pw\bd\r",
                                                    "\b \b\r\n"}),
                         test::CaseName());

TEST(PromptInput, MarkupTypedByTheCallerIsEchoedAsItselfInAnsi) {
  TestDoor t;
  MakeRemoteCall(t, "{x{\r", kYes);
  Ask(t.door, 0, 0, 1);
  EXPECT_EQ(t.door.state.InputResult, "{x{");
  // "{x" fills columns 1 and 2, so the third character is placed at row 1, column 3 and sent as a
  // plain '{' in its own colour.
  EXPECT_NE(t.lineState.output.find(Esc("[1;3f") + Esc("[0;37;40m{") + Esc("[0m")),
            std::string::npos)
      << t.lineState.output;
}

std::string Words(int count) {
  std::string text;
  // Each word is six characters with its blank, so count words make 6 * count characters.
  for (int i = 0; i < count; ++i) text += "word" + std::to_string(i % 10) + " ";
  return text;
}

TEST(PromptInput, ALongAnswerWrapsAtAWordAndComesBackWhole) {
  TestDoor t;
  std::string typed = Words(30);  // 180 characters: two wraps
  MakeRemoteCall(t, typed + "\r");
  Ask(t.door, 0, 0, 1);
  EXPECT_EQ(t.door.state.InputResult, typed);
  // The word cut at column 80 is erased there and carried to the next line.
  EXPECT_NE(t.lineState.output.find("word2 w \r\nword3"), std::string::npos) << t.lineState.output;
}

TEST(PromptInput, BackspaceAcrossAWrapBringsBackThePreviousLine) {
  TestDoor t;
  std::string first = std::string(70, 'x') + " ";
  // 71 characters plus nine y's reach column 80, so the y's wrap to a new line. Nine backspaces
  // remove them and bring the editor back to the first line.
  std::string typed = first + std::string(9, 'y') + std::string(9, '\b') + "z\r";
  MakeRemoteCall(t, typed);
  Ask(t.door, 0, 0, 1);
  EXPECT_EQ(t.door.state.InputResult, first + "z");
  EXPECT_EQ(t.door.state.CursorColumn, 1);  // after the line end
}

TEST(PromptInput, MoreWrapsThanTheTableHoldsLoseNothing) {
  TestDoor t;
  std::string typed = Words(400);  // about 2400 characters, far past twenty lines
  MakeRemoteCall(t, typed + "\r");
  Ask(t.door, 0, 0, 1);
  EXPECT_EQ(t.door.state.InputResult, typed);
}

TEST(PromptInput, ALengthLimitCountsTheWrappedLines) {
  TestDoor t;
  std::string typed = Words(20);  // 120 characters
  MakeRemoteCall(t, typed + "\r");
  // Auto-return at 100 ends the answer inside the second wrapped line, and the characters carried
  // across the wrap count toward the limit.
  Ask(t.door, 100, 1, 1);
  EXPECT_EQ(t.door.state.InputResult, typed.substr(0, 100));
}

TEST(PromptInput, TimeOutAnswersMinusOneWithoutALineEnd) {
  struct Case {
    ClockReading start;
    int32_t timeout;
    int32_t seconds;
  };
  for (const Case& c :
       {Case{{2026, 12, 10, 20, 19, 2}, 120, 121}, Case{{2026, 12, 10, 23, 59, 30}, -120, 121}}) {
    TestDoor t(c.start);
    MakeRemoteCall(t, "ab");
    int64_t startMillis = t.clock.MonotonicMillis();
    Ask(t.door, 0, 0, 1, c.timeout);
    EXPECT_EQ(t.door.state.InputResult, "-1");
    // Both typed characters were echoed, and no line end followed them.
    EXPECT_EQ(t.lineState.output, "ab");
    int64_t waited = t.clock.MonotonicMillis() - startMillis;
    // The wait must fall within one second either side of the expected number of seconds.
    EXPECT_GT(waited, 1000 * (c.seconds - 1));
    EXPECT_LE(waited, 1000 * (c.seconds + 1));
  }
}

// A clock that moves a millisecond at every look, as time passes while the door is busy.
class BusyClock final : public Clock {
 public:
  explicit BusyClock(ClockReading start) : fake_(start) {}
  // Advancing on every reading means a loop that only looks at the clock still sees time pass.
  ClockReading Now() override {
    fake_.Advance(1);
    return fake_.Now();
  }
  int64_t MonotonicMillis() override {
    fake_.Advance(1);
    return fake_.MonotonicMillis();
  }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override {
    return fake_.WaitReadable(fds, timeoutMillis);
  }

 private:
  FakeClock fake_;
};

// Input that makes no key, however fast it comes, leaves the prompt looking at its clock:
// the answer's time-out strikes in the middle of the flood.
TEST(PromptInput, AFloodThatMakesNoKeyStillTimesOut) {
  // A NUL alone, an arrow, an unknown function key, and an unfinished sequence padded with NULs:
  // none of these forms a key.
  for (const std::string& flood : {std::string(1, '\0'), Esc("[A"), Esc("[99~"),
                                  Esc("[1") + std::string(64, '\0')}) {
    SCOPED_TRACE(testing::PrintToString(flood));
    test::TempDir dir;
    BusyClock clock(ClockReading{2026, 12, 10, 20, 19, 2});
    MapEnvironment env;
    SerialKit kit([&](int, bool) { return std::make_unique<test::FloodLine>(flood); });
    LocalConsole console;
    Door door(clock, env, kit, console, dir.path());
    int16_t status = 0;
    kit.PortOpen(1, status, 0, 0, 0, 3, 1);
    DoorState& s = door.state;
    s.TimeLeftNow = s.TimeLeftMinutes = 60;
    s.DoorStartMinute = static_cast<int16_t>(MinuteOfDay(clock.Now()));
    s.KeyboardTimeout = 240;

    // Limit 10, no auto-return, and a 5-second time-out, which the flood must not postpone.
    Ask(door, 10, 0, 1, 5);

    EXPECT_EQ(s.InputResult, "-1");
  }
}

TEST(PromptInput, SuppressedLineEndIsUsedOnce) {
  TestDoor t;
  MakeRemoteCall(t, "a\rb\r");
  t.door.state.SuppressNextNewline = 1;
  // The first answer ends without a line end and uses up the flag, so the second answer ends with
  // one.
  Ask(t.door, 0, 0, 1);
  Ask(t.door, 0, 0, 1);
  EXPECT_EQ(t.lineState.output, "ab\r\n");
  EXPECT_EQ(t.door.state.SuppressNextNewline, 0);
}

// Counts the waits of the door's loop, to show it sleeps rather than spins.
class CountingClock final : public Clock {
 public:
  explicit CountingClock(ClockReading start) : fake_(start) {}
  ClockReading Now() override { return fake_.Now(); }
  int64_t MonotonicMillis() override { return fake_.MonotonicMillis(); }
  bool WaitReadable(std::span<const int> fds, int timeoutMillis) override {
    ++waits;
    // shortestWait starts at 1 << 30, so the first wait always replaces it.
    longestWait = std::max(longestWait, timeoutMillis);
    shortestWait = std::min(shortestWait, timeoutMillis);
    return fake_.WaitReadable(fds, timeoutMillis);
  }
  int waits = 0, longestWait = 0, shortestWait = 1 << 30;

 private:
  FakeClock fake_;
};

TEST(PromptInput, WaitingSleepsAboutOncePerSecondAndRefreshesTheStatusOnTheHalfMinute) {
  test::TempDir dir;
  CountingClock clock(ClockReading{2026, 12, 10, 20, 19, 2});
  MapEnvironment env;
  MemoryLineState lineState;
  SerialKit kit([&](int, bool) { return std::make_unique<MemoryLine>(lineState); });
  LocalConsole console;
  Door door(clock, env, kit, console, dir.path());
  int16_t status = 0;
  kit.PortOpen(1, status, 0, 0, 0, 3, 1);
  DoorState& s = door.state;
  s.KeyboardTimeout = 240;
  // 20:19, the minute the clock starts in, so the recomputed time left equals TimeLeftMinutes.
  s.DoorStartMinute = 20 * 60 + 19;
  s.TimeLeftMinutes = 45;
  s.TimeLeftNow = 999;  // stale until the status refresh recomputes it

  // The 20-second time-out plus the partial first second ends at 20:19:23, before the half minute.
  PromptInput(door, 0, 20, 7, 0, 0, "", 7, 0, 0, 0, 1);
  EXPECT_EQ(s.TimeLeftNow, 999);  // 20:19:23: no half minute passed yet
  PromptInput(door, 0, 20, 7, 0, 0, "", 7, 0, 0, 0, 1);
  EXPECT_EQ(s.TimeLeftNow, 45);  // refreshed at 20:19:30

  // No wait longer than a second, and no zero-length wait, which would be a spin.
  EXPECT_LE(clock.longestWait, 1000);
  EXPECT_GE(clock.shortestWait, 1);
  // 21 seconds per prompt makes 42 in all, allowing at most two waits a second plus a few extra.
  EXPECT_LE(clock.waits, 2 * 42 + 4);  // 42 seconds waited in all
}

TEST(PressEnter, PlainCallerGetsTheIndentedPromptAndOnlyReturnEndsIt) {
  TestDoor t;
  MakeRemoteCall(t, "abc\r");
  t.door.state.CursorRow = 5;
  PressEnter(t.door);
  // The prompt text is 27 characters, and 27 blanks come before it.
  EXPECT_EQ(t.lineState.output, "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
  EXPECT_EQ(t.door.state.SuppressNextNewline, 0);
}

TEST(PressEnter, AnsiCallerGetsTheCentredPromptOnRow23AndTheCursorBack) {
  TestDoor t;
  MakeRemoteCall(t, "\r", kYes);
  t.door.state.CursorRow = 5;
  t.door.state.CursorColumn = 7;
  // The cursor starts at row 5, column 7 and must come back there after the prompt on row 23.
  PressEnter(t.door);
  std::string clearRow = Esc("[23;1f") + Esc("[0;30;40m") + Esc("[0m") + Esc("[1;37;40m") +
                         Esc("[0K") + Esc("[23;1f") + Esc("[0;30;40m") + Esc("[0m");
  std::string prompt = Esc("[23;26f") + Esc("[1;31;40m") + " Press (" + Esc("[0m") +
                       Esc("[1;37;40m") + Esc("[5;37;40m") + "ENTER" + Esc("[0m") +
                       Esc("[1;31;40m") + ") to Continue " + Esc("[0m");
  // The prompt starts at column 26 and is 27 long, so the empty answer field begins at column 53.
  std::string emptyPrompt = Esc("[23;53f") + Esc("[1;36;40m") + Esc("[0m");
  EXPECT_EQ(t.lineState.output, clearRow + prompt + emptyPrompt + clearRow);
  EXPECT_EQ(t.door.state.CursorRow, 5);
  EXPECT_EQ(t.door.state.CursorColumn, 7);
}

TEST(PagePrompt, PlainCallerGetsTheIndentedPromptAndOneKeyEndsIt) {
  TestDoor t;
  MakeRemoteCall(t, "ex");
  t.door.state.CursorRow = 23;
  PagePrompt(t.door);
  // One key ends the page prompt; the 'x' stays unread.
  EXPECT_EQ(t.door.state.InputResult, "e");
  EXPECT_EQ(t.lineState.output,
            "\r\n\r\n" + std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n\r\n");
}

TEST(PagePrompt, AnsiCallerGetsTheCentredPromptOnRow23) {
  TestDoor t;
  MakeRemoteCall(t, "E", kYes);
  t.door.state.CursorRow = 23;
  PagePrompt(t.door);
  EXPECT_EQ(t.door.state.InputResult, "E");
  std::string clearRow = Esc("[23;1f") + Esc("[0;30;40m") + Esc("[0m") + Esc("[1;37;40m") +
                         Esc("[0K") + Esc("[23;1f") + Esc("[0;30;40m") + Esc("[0m");
  std::string prompt = Esc("[23;19f") + Esc("[1;31;40m") + " Press (" + Esc("[0m") +
                       Esc("[1;37;40m") + Esc("[5;37;40m") + "ENTER" + Esc("[0m") +
                       Esc("[1;31;40m") + ") to Continue or (" + Esc("[0m") + Esc("[1;37;40m") +
                       Esc("[5;37;40m") + "E" + Esc("[0m") + Esc("[1;31;40m") + ") to Exit " +
                       Esc("[0m");
  // The 42-character prompt starts at column 19, so the answer field begins at column 61. Unlike
  // PressEnter, row 23 is cleared only afterwards.
  std::string emptyPrompt = Esc("[23;61f") + Esc("[1;36;40m") + Esc("[0m");
  EXPECT_EQ(t.lineState.output, "\r\n\r\n" + prompt + emptyPrompt + clearRow);
}

}  // namespace
}  // namespace mm
