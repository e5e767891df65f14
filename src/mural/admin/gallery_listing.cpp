#include "mural/admin/gallery_listing.h"

#include <cstdio>

#include "mural/admin/sysop_text.h"
#include "mural/gallery.h"
#include "mural/number_text.h"

namespace mm {

std::string ListingLine(const SlotSnapshot& slot) {
  char head[64];
  std::snprintf(head, sizeof head, "%2d  ", slot.slot);
  std::string line = head + SysopTextPadded(slot.record.name, 15);
  int votes = RoundToInt16(NumericValue(slot.record.votes));
  // The singular keeps the plural's width, so the columns stay in line.
  std::snprintf(head, sizeof head, "  %5d %-5s  ", votes, votes == 1 ? "vote" : "votes");
  line += head;
  if (slot.pictureSize) {
    std::snprintf(head, sizeof head, "%7ju %s", *slot.pictureSize,
                  *slot.pictureSize == 1 ? "byte" : "bytes");
    line += head;
  } else {
    line += "missing";
  }
  if (slot.sauce && (!slot.sauce->title.empty() || !slot.sauce->author.empty())) {
    line += "  \"" + SysopText(slot.sauce->title) + "\" by " + SysopText(slot.sauce->author);
  }
  if (slot.slot > kGallerySlots) line += "  (past slot 80: the door does not show it)";
  return line;
}

std::string VotersLine(std::size_t voters) {
  return Counted(static_cast<long long>(voters), "voter", "voters");
}

}  // namespace mm
