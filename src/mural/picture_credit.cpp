#include "mural/picture_credit.h"

#include "display/colour_print.h"
#include "display/sauce.h"
#include "display/screen.h"
#include "lintel/text_viewer.h"

namespace mm {
namespace {

constexpr int kCreditRow = 21;
constexpr int kCreditColour = 11;

// The record's texts come from whoever drew the picture: nothing in them may steer the
// caller's terminal.
std::string Printable(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = ' ';
  }
  return text;
}

}  // namespace

std::string PictureCredit(std::string_view pictureBytes) {
  const auto record = ScanSauce(pictureBytes).record;
  if (!record) return {};
  std::string credit;
  if (!record->title.empty()) credit = "\"" + record->title + "\"";
  if (!record->author.empty()) credit += (credit.empty() ? "by " : " by ") + record->author;
  return Printable(credit);
}

void ShowPictureCredit(Door& door, const std::filesystem::path& picture) {
  // Read as the viewer reads it: an upload may be larger than any board file.
  const std::string credit = PictureCredit(ReadShownPicture(door, picture));
  if (credit.empty()) return;
  CLREOL(door, kCreditRow, 1, 0);
  // No colour codes: the texts are shown as they are.
  ColourPrint(door, std::string_view(credit), kCreditColour, 0, 0, 0, kCreditRow, 1, 0, 1, 0, 0);
}

}  // namespace mm
