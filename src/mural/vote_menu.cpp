/*
 * Runs the vote submenu. V lets a caller who has not voted pick a shown slot and cast a vote, S
 * reloads the gallery and shows every slot's count, and Q goes back. A vote is cast against the
 * slot's identity as it was shown, so if another node has changed the gallery the caller must pick
 * again.
 */
#include "mural/vote_menu.h"

#include <array>

#include "display/colour_print.h"
#include "display/screen.h"
#include "lintel/prompt_input.h"
#include "mural/gallery_store.h"
#include "mural/gallery_view.h"
#include "mural/menu_screens.h"
#include "mural/voters.h"

namespace mm {
namespace {

constexpr int kChoiceTimeoutSeconds = 120;
constexpr std::array<MenuLine, 3> kVoteMenuLines = {{
    {9, "}[}^V^}]}ote for your Favorite"},
    {11, "}[}^S^}]}ee results of the vote"},
    {13, "}[}^Q^}]}uit to Main Menu"},
}};
constexpr std::array<int, 4> kCountColumns = {1, 20, 40, 60};

void ShowAlreadyVoted(Door& door) {
  ClearScreen(door, 0);
  ColourPrint(door, "Sorry you have already voted!", {.foreground = 15, .row = 10, .centre = 1});
  PressEnter(door);
}

enum class VoteEnd { kBackToMainMenu, kAskAgain };

VoteEnd Vote(Door& door, Gallery& gallery) {
  if (HasVoted(door, door.state.UserName)) {
    ShowAlreadyVoted(door);
    return VoteEnd::kAskAgain;
  }
  for (;;) {
    int slot = PickShownSlot(door, gallery, "Which ANSI gets your vote }[}^1^-^80^}]} ? ");
    // A zero slot ends voting and returns to the main menu.
    if (slot == 0) return VoteEnd::kBackToMainMenu;
    switch (CastVote(door, gallery, slot, gallery.identities[slot])) {
      case VoteOutcome::kRecorded:
        return VoteEnd::kBackToMainMenu;
      // Another node may have taken this name's vote since the check above.
      case VoteOutcome::kAlreadyVoted:
        ShowAlreadyVoted(door);
        return VoteEnd::kAskAgain;
      case VoteOutcome::kGalleryChanged:
      case VoteOutcome::kNoSuchSlot:
        // Falls out of the switch, and the loop asks for a slot again.
        ShowGalleryChanged(door);
        break;
    }
  }
}

std::string ResultsHeader() {
  return "^\xAF^}\xAF}~\xAF~ " + std::string(kTitleMarkup) + " Voter Results ^\xAE^}\xAE}~\xAE~";
}

}  // namespace

void VoteMenu(Door& door, Gallery& gallery) {
  for (;;) {
    DrawMenuScreen(door, 14, kVoteMenuLines);
    std::string choice = AskKey(door, "Your Choice? ", 3, 15, 32, kChoiceTimeoutSeconds);
    if (choice == "S") {
      // The gallery is reloaded first, so the results include votes other nodes cast since it was
      // last loaded.
      LoadGallery(door, gallery);
      ShowResults(door, gallery);
      return;
    }
    if (choice == "Q") return;
    // kAskAgain, after an already-voted notice, redraws this menu, and so does any other key.
    if (choice == "V" && Vote(door, gallery) == VoteEnd::kBackToMainMenu) return;
  }
}

void ShowResults(Door& door, const Gallery& gallery) {
  ClearScreen(door, 0);
  ColourPrint(door, ResultsHeader(), 3, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  for (int slot = 1; slot <= kGallerySlots; ++slot) {
    // Twenty slots fill each column. For slot 23 the group is 1, the row is 23 - 20 + 1 = 4 and
    // the column is 20, and four groups cover slots 1 to 80.
    int group = (slot - 1) / 20;
    int row = slot - 20 * group + 1;
    int column = kCountColumns[group];
    ColourPrint(door, std::string_view(gallery.votes[slot]), 3, 0, 0, 0, row, column, 0, 0, 0, 0);
    // The name goes four columns right of its count.
    ColourPrint(door, std::string_view(gallery.names[slot]), 15, 0, 0, 0, row, column + 4, 0, 0, 0,
                0);
  }
  PressEnter(door);
}

}  // namespace mm
