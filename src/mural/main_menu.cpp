/*
 * Runs the whole call. It sets the program's name, version and keyboard time-out, starts the door,
 * readies the gallery file and upload area, probes the terminal, plays the intro and help, then
 * loops in the main menu. Each menu pass redraws the screen, reloads the gallery and dispatches
 * the upper-cased key through a table of handlers that share one Gallery. The call ends through
 * ExitDoor or a thrown error.
 */
#include "mural/main_menu.h"

#include <array>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/exit.h"
#include "lintel/startup.h"
#include "lintel/terminal_probe.h"
#include "mural/gallery_store.h"
#include "mural/gallery_view.h"
#include "mural/intro.h"
#include "mural/intrusion_log.h"
#include "mural/menu_screens.h"
#include "mural/replace.h"
#include "mural/upload.h"
#include "mural/vote_menu.h"
#include "platform/transfer/transfer_directory.h"

namespace mm {
namespace {

constexpr int kChoiceTimeoutSeconds = 120;
constexpr int16_t kKeyboardTimeoutSeconds = 240;

constexpr std::array<MenuLine, 5> kMainMenuLines = {{
    {9, "}[}^C^}]}heck out the ANSI"},
    {11, "}[}^U^}]}pload your Ansi screen"},
    {13, "}[}^R^}]}eplace your Ansi screen"},
    {15, "}[}^V^}]}ote for your Favorite"},
    {17, "}[}^Q^}]}uit back to the BBS"},
}};

void VoteChoice(Door& door, Gallery& gallery) {
  ClearScreen(door, 0);
  VoteMenu(door, gallery);
}

void QuitChoice(Door& door, Gallery&) {
  ClearScreen(door, 0);
  ExitDoor(door, "Y");
}

struct MainMenuChoice {
  const char* key;
  void (*run)(Door&, Gallery&);
};

// The keys match AskKey's upper-cased answer, so c and C both pick the view; a handler that
// returns brings the menu back, and Quit ends the call.
constexpr std::array<MainMenuChoice, 5> kMainMenuChoices = {{
    {"C", ViewPicture},
    {"U", UploadPicture},
    {"R", ReplacePicture},
    {"V", VoteChoice},
    {"Q", QuitChoice},
}};

const MainMenuChoice* FindChoice(const std::string& answer) {
  for (const auto& choice : kMainMenuChoices) {
    if (answer == choice.key) return &choice;
  }
  return nullptr;
}

struct PoliceLine {
  int row;
  std::string_view text;
  int foreground, blink, beep;
};

constexpr std::array<PoliceLine, 5> kPoliceScreen = {{
    {3, "This is the Computer Police!", 2, 1, 1},
    {5, "You have attemped to enter this system illegally", 15, 0, 0},
    {7, "You have been found guilty, and therefore:", 15, 0, 0},
    {9, "YOU SHALL RETURN FROM WENCE YOU CAME !!!!!", 15, 0, 0},
    {11, "BYE BYE", 12, 1, 0},
}};

}  // namespace

void RunDoor(Door& door, const std::string& commandLineTail) {
  door.state.ProgramName = "MURALMAKER";
  door.state.ProgramVersion = " v1.7";
  door.state.KeyboardTimeout = kKeyboardTimeoutSeconds;
  DoorStartup(door, commandLineTail);
  EnsureGalleryFile(door);
  // Private upload directories left behind by a door that was killed mid-transfer.
  CleanStaleUploadDirectories(door.directory);
  DetectTerminal(door);
  Gallery gallery;
  ClearScreen(door, 0);
  PlayIntro(door);
  OfferHelp(door);
  MainMenu(door, gallery);
}

void MainMenu(Door& door, Gallery& gallery) {
  for (;;) {
    DrawMenuScreen(door, 18, kMainMenuLines);
    // Reloaded on every pass so each handler starts from the file as it is now.
    LoadGallery(door, gallery);
    const MainMenuChoice* choice = nullptr;
    // Any other key, or an empty answer, gets the question again without the menu being redrawn.
    while (choice == nullptr) {
      choice = FindChoice(AskKey(door, "Your Choice? ", 3, 20, 32, kChoiceTimeoutSeconds));
    }
    choice->run(door, gallery);
  }
}

void IntrusionResponse(Door& door) {
  // Reads InputResult, so it must run before any other prompt replaces the offending answer.
  AppendToIntrusionLog(
      door, IntrusionEntry(door.state.UserName, door.state.InputResult, door.clock.Now()));
  ClearScreen(door, 0);
  for (const auto& line : kPoliceScreen) {
    ColourPrint(door, line.text, line.foreground, 0, line.blink, line.beep, line.row, 0, 0, 1, 0,
                0);
  }
  ClearScreen(door, 0);
  ExitDoor(door, "Y");
}

}  // namespace mm
