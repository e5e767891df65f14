/*
 * Builds the text the sysop's tool prints about gallery slots: one fixed-column line per slot for
 * "list", a voter count line, and a block of aligned "Label: value" lines for "show". Each
 * function reads a SlotSnapshot that is already filled in and never touches files itself.
 * Caller-typed text goes through SysopText before it is shown, and slots past kGallerySlots are
 * flagged in both views.
 */
#include "mural/admin/gallery_listing.h"

#include <algorithm>
#include <cstdio>

#include "mural/admin/sysop_text.h"
#include "mural/gallery.h"
#include "mural/number_text.h"

namespace mm {

std::string ListingLine(const SlotSnapshot& slot) {
  char head[64];
  // The slot number is right-aligned in two columns, so slot 3 gives " 3  " and slot 12 gives "12
  // ", and the menu names start in the same column.
  std::snprintf(head, sizeof head, "%2d  ", slot.slot);
  std::string line = head + SysopTextPadded(slot.record.name, 15);
  // The votes are converted to an int once here, so the number printed and the choice of "vote" or
  // "votes" below use the same value.
  int votes = RoundToInt16(NumericValue(slot.record.votes));
  // The singular keeps the plural's width, so the columns stay in line.
  std::snprintf(head, sizeof head, "  %5d %-5s  ", votes, votes == 1 ? "vote" : "votes");
  line += head;
  // An empty pictureSize means no picture file exists, and the size column then reads "missing".
  if (slot.pictureSize) {
    // The %7ju format matches the std::uintmax_t size, so a 1234-byte picture prints as "   1234
    // bytes".
    std::snprintf(head, sizeof head, "%7ju %s", *slot.pictureSize,
                  *slot.pictureSize == 1 ? "byte" : "bytes");
    line += head;
  } else {
    line += "missing";
  }
  // The quoted title and author are added only when the picture has a SAUCE record and at least
  // one of those two fields is non-empty.
  if (slot.sauce && (!slot.sauce->title.empty() || !slot.sauce->author.empty())) {
    line += "  \"" + SysopText(slot.sauce->title) + "\" by " + SysopText(slot.sauce->author);
  }
  if (slot.uploader) {
    line += "  uploaded by " + SysopText(slot.uploader->uploader) + " " +
            UploadDate(slot.uploader->when);
  }
  // Records past kGallerySlots are still listed, so that a damaged or overfull gallery file shows
  // everything it holds.
  if (slot.slot > kGallerySlots) line += "  (past slot 80: the door does not show it)";
  return line;
}

std::string VotersLine(std::size_t voters) {
  // The count is shown as "1 voter" or as, for example, "5 voters".
  return Counted(static_cast<long long>(voters), "voter", "voters");
}

}  // namespace mm

namespace mm {

std::vector<std::string> SlotDetails(const SlotSnapshot& slot) {
  std::vector<std::string> lines;
  // Each label gets a colon and is padded with spaces to at least 14 characters, so the values
  // line up. "Slot:" is followed by nine spaces, while "SAUCE author:" (13 characters) gets one. A
  // label longer than 14 characters is not cut.
  auto add = [&lines](std::string_view label, const std::string& value) {
    std::string line = std::string(label) + ":";
    line.resize(std::max<std::size_t>(line.size(), 14), ' ');
    lines.push_back(line + value);
  };
  add("Slot", std::to_string(slot.slot) + (slot.slot > kGallerySlots
                                                ? " (past slot 80: the door does not show it)"
                                                : ""));
  add("Menu name", SysopText(slot.record.name));
  int votes = RoundToInt16(NumericValue(slot.record.votes));
  add("Votes", Counted(votes, "vote", "votes"));
  // A password starting with "$" is taken to be stored hashed. Any other non-empty password is
  // reported as plain text, and an empty one means anyone may replace the picture.
  add("Password", slot.record.password.empty() ? "not set: anyone can replace the picture"
                  : slot.record.password.starts_with("$")
                      ? "set (stored hashed)"
                      : "set (stored as typed, by an older door)");
  add("Picture", slot.pictureSize ? Counted(static_cast<long long>(*slot.pictureSize), "byte",
                                            "bytes")
                                  : std::string("missing"));
  // The SAUCE fields are listed only when a SAUCE record was found. "SAUCE: none" appears only
  // when there is a picture without one, and a missing picture adds no SAUCE line at all.
  if (slot.sauce) {
    add("SAUCE title", SysopText(slot.sauce->title));
    add("SAUCE author", SysopText(slot.sauce->author));
    add("SAUCE group", SysopText(slot.sauce->group));
    if (!slot.sauce->date.empty()) add("SAUCE date", SysopText(slot.sauce->date));
  } else if (slot.pictureSize) {
    add("SAUCE", "none");
  }
  if (slot.uploader) {
    const UploaderRecord& up = *slot.uploader;
    add("Uploaded by", SysopText(up.uploader));
    add("Uploaded on", UploadDate(up.when));
    add("Protocol", SysopText(up.protocol));
    // A non-empty reviewId means the picture came in through the review queue and was approved.
    if (!up.reviewId.empty()) add("Reviewed", "approved from review entry " + up.reviewId);
  } else {
    // staleUploader separates a leftover uploader record for some other picture from having no
    // record at all.
    add("Uploaded by", slot.staleUploader
                           ? "not known: the uploader record names another picture"
                           : "not known: no uploader record");
  }
  return lines;
}

}  // namespace mm
