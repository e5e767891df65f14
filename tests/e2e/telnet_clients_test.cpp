// Real telnet clients (BSD telnet from Debian's `telnet` package, C-Kermit) on a pty call the
// door through muralmaker-telnetd: the client's screen is drawn with libvterm, and the
// caller's keys go in through the client as a person would type them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/board_call.h"
#include "e2e/caller_terminal.h"
#include "e2e/e2e_fixtures.h"
#include "support/door_process.h"
#include "support/launcher_process.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

namespace fs = std::filesystem;

// The client runs on a pty of 80 x 25 made by script(1); the test is the person at it.
DoorProcessOptions ClientOnPty(const std::string& clientCommand, const fs::path& home) {
  return {.program = "/usr/bin/script",
          .args = {"-q", "-e", "-c", "stty rows 25 cols 80; exec " + clientCommand, "/dev/null"},
          .cwd = home,
          .env = {{"HOME", home.string()}, {"SHELL", "/bin/sh"}, {"TERM", "ansi"}}};
}

struct Client {
  const char* name;
  std::string command;  // "{PORT}" stands for the launcher's port
  CallerCharsetUsed charset;
};

const std::vector<Client> kClients = {
    {"BSD telnet", "telnet 127.0.0.1 {PORT}", CallerCharsetUsed::kUtf8},
    // -Y: no initialisation file; -J: connect as telnet does and leave when the line closes.
    {"C-Kermit", "kermit -Y -J 127.0.0.1 {PORT}", CallerCharsetUsed::kCp437},
};

std::string WithPort(std::string command, int port) {
  command.replace(command.find("{PORT}"), 6, std::to_string(port));
  return command;
}

const std::string kSunset = "\x1b[1;33mSUNSET OVER THE BAY\x1b[0m\r\n\xdb\xdb\r\n";

class TelnetClients : public ::testing::Test {
 protected:
  TempDir gallery_;
  TempDir work_;
  TempDir home_;
};

// Name, terminal probe, intro, menu, a picture, an upload the caller cannot send and
// goodbye, each on the client's screen; the client leaves on its own when the door hangs up.
TEST_F(TelnetClients, EachCompletesAWholeCallThroughTheLauncher) {
  for (const Client& client : kClients) {
    SCOPED_TRACE(client.name);
    WriteGallery(gallery_.path(), {{"Sunset", "sun1", "3", kSunset}});
    LauncherProcess launcher(gallery_.path(), work_.path());
    ASSERT_TRUE(launcher.WaitListening());
    DoorProcess person(ClientOnPty(WithPort(client.command, launcher.port()), home_.path()));
    CallerTerminal screen(person, client.charset);

    ASSERT_TRUE(screen.Step("Your name:", "Ann Lee\r")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Press (", "\r")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Do you need help?", "N")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Your Choice?", "C")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Choose a number to view", "1\r")) << screen.Screen();
    ASSERT_TRUE(screen.WaitForText("SUNSET OVER THE BAY")) << screen.Screen();
    // The CP437 blocks under it are drawn as blocks, whatever the client's character set.
    EXPECT_NE(screen.Screen().find("\n\u2588\u2588 "), std::string::npos) << screen.Screen();
    ASSERT_TRUE(screen.Step("Press", "\r")) << screen.Screen();
    // No ZMODEM in a telnet client: the caller is told what to do, cancels, and hears so.
    ASSERT_TRUE(screen.Step("Your Choice?", "U")) << screen.Screen();
    ASSERT_TRUE(screen.Step("to upload?", "ART\r")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Choose a protocol", "Z\r")) << screen.Screen();
    ASSERT_TRUE(screen.WaitForText("Send the file with ZMODEM from your terminal program"))
        << screen.Screen();
    ASSERT_TRUE(screen.Step("Ctrl-X five times cancels", std::string(5, '\x18')))
        << screen.Screen();
    ASSERT_TRUE(screen.WaitForText("Transfer cancelled!")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Press (", "\r")) << screen.Screen();
    ASSERT_TRUE(screen.Step("Your Choice?", "Q")) << screen.Screen();
    EXPECT_TRUE(screen.WaitForText("Thank you for using")) << screen.Screen();
    EXPECT_EQ(person.WaitExit(20000), 0) << screen.Screen();

    EXPECT_EQ(ReadFileBytes(gallery_ / "mural.dat"), "\"Sunset\",\"sun1\",\"3\"\r\n");
    std::string log = launcher.Log();
    EXPECT_NE(log.find("Ann Lee"), std::string::npos) << log;
    EXPECT_EQ(launcher.Stop(), 0) << launcher.Log();
  }
}

}  // namespace
}  // namespace mm::test
