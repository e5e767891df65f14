/*
 * Checks DetectTerminal, which sends cursor-position and device-attribute requests to the caller
 * and, from the answers, decides ANSI support, the caller's character set and the screen size; it
 * also checks the helpers that parse a position report. AnsweringLine is a LineBackend whose
 * behaviour comes from an AnsweringLineState owned by the test. Each exact request sent queues its
 * scripted reply pieces, and each Receive hands one piece back. The tests check the bytes sent,
 * the time spent on the fake clock and that no reply bytes are left waiting for the menu.
 */
#include "lintel/terminal_probe.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lintel/case_name.h"
#include "platform/line/line_backend.h"
#include "support/flood_line.h"
#include "support/test_door.h"

namespace mm {
namespace {

// A caller's terminal that answers each cursor-position request with the same reply,
// handed over one piece per read.
struct AnsweringLineState {
  std::string typedBefore;         // waiting before the probe starts
  std::vector<std::string> reply;  // pieces sent back for each request
  std::string attributesReply;     // sent back for a device-attributes request
  // Every byte the probe sends, in order.
  std::string sent;
  // Pieces not yet handed out by Receive.
  std::deque<std::string> pending;
  // Decides what Receive, Send and CarrierPresent report.
  bool carrier = true;
};

class AnsweringLine final : public LineBackend {
 public:
  // Typed-ahead text is queued at once, so it is already waiting when the probe starts and has to
  // be cleared along with the replies.
  explicit AnsweringLine(AnsweringLineState& state) : state_(state) {
    if (!state_.typedBefore.empty()) state_.pending.push_back(state_.typedBefore);
  }
  // Hands over at most one piece per call, appended to out, so a reply split into pieces takes
  // several reads. The result is the carrier state, not whether anything came.
  bool Receive(std::string& out) override {
    if (!state_.pending.empty()) {
      out += state_.pending.front();
      state_.pending.pop_front();
    }
    return state_.carrier;
  }
  // A reply is queued only when a write is exactly one request, so the probe must send each
  // request as its own write for this line to answer it. No attributes reply is queued when
  // attributesReply is empty.
  bool Send(std::string_view bytes) override {
    state_.sent.append(bytes);
    if (bytes == "\x1b[6n")
      state_.pending.insert(state_.pending.end(), state_.reply.begin(), state_.reply.end());
    if (bytes == "\x1b[c" && !state_.attributesReply.empty())
      state_.pending.push_back(state_.attributesReply);
    return state_.carrier;
  }
  bool CarrierPresent() override { return state_.carrier; }
  int ReadDescriptor() const override { return -1; }
  bool Inherited() const override { return true; }
  void Close() override {}

 private:
  AnsweringLineState& state_;
};

// ansiBefore is AnsiCapable before the probe, as a drop file would set it. expectRequests counts
// the position requests sent, and expectMillis is the fake clock's time afterwards.
struct ProbeCase {
  const char* name;
  friend void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> reply;
  int ansiBefore;
  int expectAnsi;
  int expectRequests;
  int64_t expectMillis;
  const char* learnt = "";  // the second exchange after a position report, with the way back
};

// After a report at row 24, the probe asks for device attributes, moves as far right and down as
// the screen allows, and asks for the position again to learn the size. It then goes back to row
// 24, column 1.
constexpr const char* kLearntAtRow24 = "\x1b[c\x1b[999;999H\x1b[6n\x1b[24;1H";

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, DecidesAnsiAndLeavesNoReplyBehind) {
  const ProbeCase& c = GetParam();
  test::TestDoor t;
  AnsweringLineState line;
  line.typedBefore = "typed ahead";
  line.reply = c.reply;
  t.kit.SetFactory([&](int, bool) { return std::make_unique<AnsweringLine>(line); });
  t.OpenLine();
  t.door.state.AnsiCapable = c.ansiBefore;

  DetectTerminal(t.door);

  EXPECT_EQ(t.door.state.AnsiCapable, c.expectAnsi);
  // Each request follows a c cedilla at the start of the line; blanks wipe it afterwards.
  std::string requests;
  for (int i = 0; i < c.expectRequests; ++i) requests += "\r\xc3\xa7\x1b[6n";
  EXPECT_EQ(line.sent, requests + c.learnt + "\r  \r");
  // An answer costs no waiting, while each unanswered request waits 2000 ms, so two unanswered
  // requests take 4000 ms.
  EXPECT_EQ(t.clock.MonotonicMillis(), c.expectMillis);
  EXPECT_EQ(t.kit.CharWaiting(), 0) << "reply bytes would reach the menu";
}

// An echoed request counts as an answer for ANSI but holds no position, so it is sent once, waits
// the full 2000 ms and has no size exchange. A reply without ESC [ is treated as no answer. Bytes
// that trail the report, or a report that arrives in pieces, are still drained.
INSTANTIATE_TEST_SUITE_P(
    TerminalProbe, Probe,
    ::testing::Values(ProbeCase{"AnsweredAtOnce", {"\x1b[24;80R"}, 0, -1, 1, 0, kLearntAtRow24},
                      ProbeCase{"AnsweredWithTrailingGarbage", {"\x1b[24;80Rxyz"}, 0, -1, 1, 0,
                                kLearntAtRow24},
                      ProbeCase{"AnswerInPieces", {"\x1b[2", "4;8", "0R", "late"}, 0, -1, 1, 0,
                                kLearntAtRow24},
                      ProbeCase{"RequestEchoedBack", {"\x1b[6n"}, 0, -1, 1, 2000},
                      ProbeCase{"NotAnswered", {}, 0, 0, 2, 4000},
                      ProbeCase{"NotAnsweredKeepsDropFileAnsi", {}, -1, -1, 2, 4000},
                      ProbeCase{"NoBracketInReply", {"hello"}, 0, 0, 2, 4000}),
    test::CaseName());

// The probe writes the two-byte c cedilla at column 1 and reads back the cursor's column. Column 2
// means the bytes made one cell, so the terminal decodes UTF-8; column 3 means two cells, so
// CP437. "utf8" or "cp437" in MURAL_CALLER_CHARSET decides without that test, so only the bare
// request goes out, and "auto" behaves as if the variable were unset.
TEST(TerminalProbe, TheColumnAfterTheTestCharacterTellsAUtf8Terminal) {
  struct Case {
    const char* setting;  // MURAL_CALLER_CHARSET, nullptr when unset
    std::string reply;
    CallerCharsetKind expect;
    bool cellTest;
  };
  using Kind = CallerCharsetKind;
  for (const Case& c : {
           Case{nullptr, "\x1b[5;2R", Kind::kUtf8, true},   // one cell
           Case{nullptr, "\x1b[5;3R", Kind::kCp437, true},  // two cells
           Case{nullptr, "\x1b[1;1R", Kind::kCp437, true},
           Case{nullptr, "\x1b[6n", Kind::kCp437, true},    // echoed: ANSI, column unknown
           Case{"auto", "\x1b[5;2R", Kind::kUtf8, true},
           Case{"utf8", "\x1b[5;3R", Kind::kUtf8, false},
           Case{"cp437", "\x1b[5;2R", Kind::kCp437, false},
       }) {
    test::TestDoor t;
    if (c.setting) t.env.Set("MURAL_CALLER_CHARSET", c.setting);
    AnsweringLineState line;
    line.reply = {c.reply};
    t.kit.SetFactory([&](int, bool) { return std::make_unique<AnsweringLine>(line); });
    t.OpenLine();

    DetectTerminal(t.door);

    EXPECT_EQ(t.door.state.AnsiCapable, kYes);
    EXPECT_EQ(t.kit.Charset().Kind(), c.expect) << c.reply;
    const auto row = ReportedPosition(c.reply);
    // The size exchange follows only when the reply holds a row, so the echoed request adds none.
    const std::string learnt =
        row ? "\x1b[c\x1b[999;999H\x1b[6n\x1b[" + std::to_string(row->row) + ";1H" : "";
    EXPECT_EQ(line.sent, c.cellTest ? "\r\xc3\xa7\x1b[6n" + learnt + "\r  \r" : "\x1b[6n" + learnt)
        << c.reply;
  }
}

// The attributes answer is kept as it was sent. The answer in cterm form, or a telnet terminal
// type naming that terminal, marks bright backgrounds. A row count already known from telnet is
// kept; otherwise the row from the size exchange is used, and 99999 rows or a single row are
// rejected as 0.
TEST(TerminalProbe, LearnsTheScreenSizeAndACtermTerminal) {
  struct Case {
    const char* what;
    std::string attributesReply, telnetType;
    int telnetRows;
    bool bright;
    int rows;
    std::string positionReply = "\x1b[24;80R";
  };
  const std::string cterm = "\x1b[=67;84;101;114;109;1;319c";
  for (const Case& c : {
           Case{"SyncTERM", cterm, "", 0, true, 24},
           Case{"xterm", "\x1b[?1;2c", "", 0, false, 24},
           Case{"no answer", "", "", 0, false, 24},
           Case{"size from telnet kept", "", "", 50, false, 50},
           Case{"SyncTERM by its terminal type", "", "SyncTERM", 0, true, 24},
           Case{"a screen too tall to be true", "", "", 0, false, 0, "\x1b[99999;80R"},
           Case{"a screen of one row", "", "", 0, false, 0, "\x1b[1;80R"},
       }) {
    test::TestDoor t;
    AnsweringLineState line;
    line.reply = {c.positionReply};
    line.attributesReply = c.attributesReply;
    t.kit.SetFactory([&](int, bool) { return std::make_unique<AnsweringLine>(line); });
    t.OpenLine();
    t.kit.Terminal().type = c.telnetType;
    t.kit.Terminal().rows = c.telnetRows;

    DetectTerminal(t.door);

    const CallerTerminal& terminal = t.kit.Terminal();
    EXPECT_EQ(terminal.brightBackgrounds, c.bright) << c.what;
    EXPECT_EQ(terminal.attributes, c.attributesReply) << c.what;
    EXPECT_EQ(terminal.rows, c.rows) << c.what;
    EXPECT_EQ(t.kit.CharWaiting(), 0) << c.what << ": the answers would reach the menu";
  }
}

// A local call is taken as ANSI at once, so nothing is sent and the clock does not move.
TEST(TerminalProbe, LocalCallIsAnsiWithoutAsking) {
  test::TestDoor t;
  t.door.state.LocalMode = 1;

  DetectTerminal(t.door);

  EXPECT_EQ(t.door.state.AnsiCapable, kYes);
  EXPECT_EQ(t.lineState.output, "");
  EXPECT_EQ(t.clock.MonotonicMillis(), 0);
}

// With the carrier gone and the carrier event enabled, the bound handler runs during the probe and
// its exception leaves DetectTerminal.
TEST(TerminalProbe, CarrierLostDuringTheProbeEndsTheCall) {
  test::TestDoor t;
  AnsweringLineState line;
  t.kit.SetFactory([&](int, bool) { return std::make_unique<AnsweringLine>(line); });
  t.OpenLine();
  line.carrier = false;
  t.kit.BindCarrierLost([] { throw std::runtime_error("carrier lost"); });
  t.kit.EnableCarrierEvent(true);

  EXPECT_THROW(DetectTerminal(t.door), std::runtime_error);
}

// Without the event, a probe that finds no carrier returns at once with kNo and does not wait.
TEST(TerminalProbe, GoneLineWithoutCarrierHandlerIsNotWaitedOn) {
  test::TestDoor t;
  AnsweringLineState line;
  t.kit.SetFactory([&](int, bool) { return std::make_unique<AnsweringLine>(line); });
  t.OpenLine();
  line.carrier = false;

  DetectTerminal(t.door);

  EXPECT_EQ(t.door.state.AnsiCapable, kNo);
  EXPECT_EQ(t.clock.MonotonicMillis(), 0);
}

// The wait for an answer ends on time however fast bytes come: the stream is cut off at
// the two seconds, and then the menu's input is cleared of it within bounds.
TEST(TerminalProbe, AnAnswerThatNeverEndsIsCutOffAtTheWait) {
  test::TestDoor t;
  // An answer that starts as one and never ends: ESC [ and digits without end.
  auto line = std::make_unique<test::FloodLine>("\x1b[" + std::string(4094, '1'));
  test::FloodLine& endless = *line;
  t.kit.SetFactory([&](int, bool) { return std::move(line); });
  t.OpenLine();

  DetectTerminal(t.door);

  EXPECT_EQ(t.door.state.AnsiCapable, kYes);  // it did answer with ESC [
  EXPECT_EQ(t.clock.MonotonicMillis(), 2000);
  // ESC [ and 4094 digits make a 4096-byte piece with no closing R. handedOver, the bytes the
  // flood gave out, must stay below 1 << 20.
  EXPECT_LT(endless.handedOver, std::size_t{1} << 20);
}

// A whole report needs ESC, [, a row, ;, a column and R. Other bytes around it are allowed,
// including an echoed request before it, but a missing number, a missing R or a missing ESC means
// there is no report. Each whole form must also yield a column above 0.
TEST(TerminalProbe, CursorReportForms) {
  struct Form {
    const char* bytes;
    bool whole;
  };
  for (const Form& f :
       {Form{"\x1b[24;80R", true}, Form{"junk\x1b[1;1Rjunk", true}, Form{"\x1b[24;80", false},
        Form{"\x1b[;80R", false}, Form{"\x1b[24;R", false}, Form{"[24;80R", false},
        Form{"\x1b[6n\x1b[3;4R", true}}) {
    EXPECT_EQ(HoldsCursorReport(f.bytes), f.whole) << testing::PrintToString(std::string(f.bytes));
    if (f.whole) {
      EXPECT_GT(ReportedColumn(f.bytes).value_or(0), 0);
    }
  }
}

}  // namespace
}  // namespace mm
