#pragma once
// One node of a board running the real door for a scripted caller: the node's drop file,
// the door process on a pipe line, and the keys of each gallery operation sent prompt by
// prompt. Every step returns false when the door did not show what a caller would see.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lintel/door_sys_fixture.h"
#include "support/door_process.h"

namespace mm::test {

// Whether the long runs for the figures were asked for.
inline bool LongMode() {
  const char* value = std::getenv("MURAL_LONG");
  return value != nullptr && std::string(value) == "1";
}

class ScriptedCaller {
 public:
  // `nodeDir` receives the node's configuration and drop file; the gallery is `galleryDir`,
  // which is the door's current directory.
  ScriptedCaller(const std::filesystem::path& galleryDir, const std::filesystem::path& nodeDir,
                 const std::string& userName, const std::map<std::string, std::string>& env = {})
      : door_(Options(galleryDir, nodeDir, userName, env)) {}

  DoorProcess& door() { return door_; }

  // The node's drop file for `userName` and its configuration file; the door started for
  // the node writes them when they are not there yet.
  static void WriteNodeFiles(const std::filesystem::path& nodeDir, const std::string& userName) {
    std::filesystem::create_directories(nodeDir);
    auto lines = RemoteDoorSysLines();
    lines[9] = userName;
    WriteDoorSys(nodeDir / "door.sys", lines);
    WriteDosLines(nodeDir / "node.cfg",
                  {(nodeDir / "door.sys").string(), "The Mural Board", "Grace", "Hopper"});
  }

  // Probe answered, intro passed, no help: the main menu's choice prompt is up.
  bool ReachMenu() {
    return door_.AnswerProbe() && Step("Continue", "\r") && Step("Do you need help?", "N") &&
           door_.Expect("Your Choice? ");
  }

  // From the main menu to the last key of a vote; the door is then recording it.
  bool StartVote(int slot) {
    door_.Send("V");
    return Step("Your Choice? ", "V") && Step("gets your vote", std::to_string(slot) + "\r");
  }

  // A whole vote for `slot`, back at the main menu. While the sysop's tool changes the
  // gallery, the door may say so and show the list again: the vote is then asked again.
  bool VoteFor(int slot) {
    if (!StartVote(slot)) return false;
    for (int shownAgain = 0; shownAgain < 20; ++shownAgain) {
      int next = ExpectFirst({"Your Choice? ", "gallery has just changed"});
      if (next == 0) return true;
      if (next != 1 || !Step("to Continue", "\r") ||
          !Step("gets your vote", std::to_string(slot) + "\r")) {
        return false;
      }
    }
    return false;
  }

  // From the main menu to the start of the transfer of `picture`.
  bool StartUpload(const std::string& uploadName) {
    door_.Send("U");
    return Step("to upload?", uploadName + "\r") && Step("Choose a protocol ", "Z\r") &&
           door_.Expect("START TRANSFER NOW");
  }
  // After the transfer: accept the picture and name the slot; the door is then storing it.
  bool FinishUpload(const std::string& menuName, const std::string& password) {
    return Step("Continue", "\r") && Step("Continue", "\r") && Step("Is this screen OK", "Y\r") &&
           Step("Name you want", menuName + "\r") && Step("Enter a Password", password + "\r");
  }

  bool StartReplace(int slot, const std::string& password, const std::string& uploadName) {
    door_.Send("R");
    return Step("wish to replace? ", std::to_string(slot) + "\r") &&
           Step("Password: ", password + "\r") && Step("FileName to replace", uploadName + "\r") &&
           Step("Choose a protocol ", "Z\r") && door_.Expect("START UPLOAD OF REPLACEMENT");
  }
  bool FinishReplace() { return Step("Continue", "\r") && Step("Is this screen OK", "Y\r"); }

  // Sends `picture` with the real sz; true when the sender finished cleanly.
  bool SendPicture(const std::filesystem::path& picture) {
    return door_.RunSender({"sz", "-q", picture.string()}, 60000) == 0;
  }

  // True when `text` shows up before the main menu's prompt comes back.
  bool BackAtMenuAfter(const std::string& text, bool* seen) {
    std::size_t from = door_.Output().size() - door_.SinceMark().size();
    if (!door_.Expect("Your Choice? ")) return false;
    std::size_t to = door_.Output().size() - door_.SinceMark().size();
    *seen = door_.Output().substr(from, to - from).find(text) != std::string::npos;
    return true;
  }

  // Which of `texts` the door shows first (its index), or -1 when none comes in time.
  int ExpectFirst(const std::vector<std::string>& texts, int timeoutMillis = 20000) {
    for (int waited = 0; waited < timeoutMillis; waited += 50 * static_cast<int>(texts.size())) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (door_.Expect(texts[i], 50)) return static_cast<int>(i);
      }
    }
    return -1;
  }

  bool Step(const std::string& prompt, const std::string& keys) {
    if (!door_.Expect(prompt)) return false;
    door_.Send(keys);
    return true;
  }

 private:
  static DoorProcessOptions Options(const std::filesystem::path& galleryDir,
                                    const std::filesystem::path& nodeDir,
                                    const std::string& userName,
                                    const std::map<std::string, std::string>& env) {
    if (!std::filesystem::exists(nodeDir / "node.cfg")) WriteNodeFiles(nodeDir, userName);
    DoorProcessOptions options;
    options.args = {(nodeDir / "node.cfg").string(), "/FD"};
    options.cwd = galleryDir;
    options.env = env;
    return options;
  }

  DoorProcess door_;
};

}  // namespace mm::test
