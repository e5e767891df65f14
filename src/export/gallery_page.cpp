/*
 * Builds the gallery's whole HTML page as one string. GalleryPage starts with Head, adds the slot
 * count and the Ranking of voted slots, then appends one Slot section per slot in the order given,
 * and closes the document. The helpers append to a shared `page` string rather than return pieces.
 * Caller-written CP437 text (names, SAUCE fields, uploader) goes through HtmlText, while UTF-8
 * settings text, dates and file links go through HtmlEscape alone.
 */
#include "export/gallery_page.h"

#include <algorithm>

#include "export/drawn_art.h"
#include "mural/admin/sysop_text.h"

namespace mm {
namespace {

// Only the first ten ranked slots are listed; when a tie straddles tenth place, the later slots of
// the tie are dropped.
constexpr std::size_t kRankingLength = 10;

// Images scale down to the screen's width and open full size when tapped; long words wrap
// rather than widen the page.
constexpr std::string_view kStyle =
    "body{background:#111;color:#ddd;font-family:sans-serif;margin:0 auto;padding:1em;"
    "max-width:60em;overflow-wrap:anywhere}\n"
    "a{color:#6cf}h1,h2{color:#fd5}\n"
    ".slot{border-top:1px solid #444;padding:.5em 0}\n"
    ".slot h3{margin:.2em 0}.meta{color:#aaa;margin:.2em 0}\n"
    ".slot a.full{display:block}\n"
    ".slot img{display:block;max-width:100%;height:auto;image-rendering:pixelated}\n"
    "ol li{margin:.2em 0}\n";

std::string Head(const PageSettings& settings) {
  // Escaped once and used twice, in the <title> and in the visible <h1>.
  std::string title = HtmlEscape(settings.title);
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" + title + "</title>\n<style>\n" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
}

// A file the export wrote, as a link target.
std::string Link(const PageSettings& settings, const std::string& file) {
  // The base URL is joined before escaping, so a quote or ampersand in either part cannot end the
  // attribute early. With an empty baseUrl the bare file name is left, so the link is relative to
  // the page.
  return HtmlEscape(settings.baseUrl + file);
}

// Singular only for exactly 1: 1 gives "1 byte", 0 gives "0 bytes"; Votes follows the same rule.
std::string Bytes(std::size_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string Votes(int votes) { return std::to_string(votes) + (votes == 1 ? " vote" : " votes"); }

// Joins the non-empty SAUCE fields as “T” by A / G. Without a title it starts "by A"; with only a
// group it is just G. All three empty gives an empty string, which Slot leaves out.
std::string SauceLine(const SauceRecord& sauce) {
  std::string line;
  if (!sauce.title.empty()) line += "&ldquo;" + HtmlText(sauce.title) + "&rdquo;";
  if (!sauce.author.empty()) line += (line.empty() ? "by " : " by ") + HtmlText(sauce.author);
  if (!sauce.group.empty()) line += (line.empty() ? "" : " / ") + HtmlText(sauce.group);
  return line;
}

// Keeps pointers into `slots` only for the length of this call; slots with zero or negative votes
// never appear.
void Ranking(const std::vector<PageSlot>& slots, std::string& page) {
  std::vector<const PageSlot*> ranked;
  for (const auto& slot : slots) {
    if (slot.votes > 0) ranked.push_back(&slot);
  }
  // stable_sort keeps equal counts in slot order: with 3, 5 and 3 votes in slots 1 to 3, the list
  // is #2, #1, #3.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const PageSlot* a, const PageSlot* b) { return a->votes > b->votes; });
  if (ranked.size() > kRankingLength) ranked.resize(kRankingLength);
  page += "<h2>Most votes</h2>\n";
  if (ranked.empty()) {
    page += "<p>No votes yet.</p>\n";
    return;
  }
  page += "<ol class=\"ranking\">\n";
  for (const PageSlot* slot : ranked) {
    // Each entry links to the "slot-N" id that Slot gives its section, so both must be built from
    // the same number.
    page += "<li><a href=\"#slot-" + std::to_string(slot->slot) + "\">#" +
            std::to_string(slot->slot) + " " + HtmlText(slot->name) + "</a> &ndash; " +
            Votes(slot->votes) + "</li>\n";
  }
  page += "</ol>\n";
}

// What the page tells about a picture beyond its name, votes and SAUCE line, one short
// line of HTML each: the place for who uploaded it and when, and whether it is drawn whole.
std::vector<std::string> Notes(const PageSlot& slot) {
  std::vector<std::string> notes;
  // The picture notes are exclusive and tested in this order: undrawn is checked before an empty
  // image, and the cut note shows only for a slot that has an image.
  if (slot.undrawn) {
    notes.push_back("This picture could not be drawn.");
  } else if (slot.image.empty()) {
    notes.push_back("No picture.");
  } else if (slot.cut) {
    notes.push_back("Cut: only the first " + std::to_string(kMaxDrawnRows) + " rows are drawn.");
  }
  // The upload line is put first so it reads before any picture note. The CP437 uploader goes
  // through HtmlText, while the date text only needs HtmlEscape.
  if (!slot.uploader.empty()) {
    notes.insert(notes.begin(), "Uploaded by " + HtmlText(slot.uploader) + " on " +
                                    HtmlEscape(slot.uploaded) + ".");
  }
  return notes;
}

void Slot(const PageSlot& slot, const PageSettings& settings, std::string& page) {
  std::string number = std::to_string(slot.slot);
  // The id "slot-N" is the target of the ranking's links.
  page += "<section class=\"slot\" id=\"slot-" + number + "\">\n<h3>#" + number + " " +
          HtmlText(slot.name) + "</h3>\n<p class=\"meta\">" + Votes(slot.votes) + "</p>\n";
  if (slot.sauce) {
    std::string line = SauceLine(*slot.sauce);
    // A SAUCE record whose title, author and group are all empty adds no paragraph.
    if (!line.empty()) page += "<p class=\"meta sauce\">" + line + "</p>\n";
  }
  for (const auto& note : Notes(slot)) page += "<p class=\"meta note\">" + note + "</p>\n";
  if (!slot.image.empty()) {
    // One escaped link serves as both the full-size target and the img source. Giving width and
    // height lets the browser reserve space before the lazily loaded image arrives.
    std::string full = Link(settings, slot.image);
    page += "<a class=\"full\" href=\"" + full + "\"><img src=\"" + full + "\" width=\"" +
            std::to_string(slot.width) + "\" height=\"" + std::to_string(slot.height) +
            "\" alt=\"" + HtmlText(slot.name) + "\" loading=\"lazy\"></a>\n";
  }
  if (!slot.original.empty()) {
    // The download attribute offers the name "mural-N.ans" instead of the content-derived file
    // name.
    page += "<p class=\"meta download\"><a href=\"" + Link(settings, slot.original) +
            "\" download=\"mural-" + number + ".ans\">Download the original</a> (" +
            Bytes(slot.originalBytes) + ")</p>\n";
  }
  page += "</section>\n";
}

}  // namespace

// Converts the CP437 text to UTF-8 first, so escaping sees the final characters.
std::string HtmlText(std::string_view cp437) { return HtmlEscape(SysopText(cp437)); }

// Works byte by byte. Multi-byte UTF-8 sequences pass through untouched, because none of their
// bytes equals one of the five escaped ASCII characters.
std::string HtmlEscape(std::string_view utf8) {
  std::string html;
  for (char c : utf8) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default: html += c;
    }
  }
  return html;
}

std::string GalleryPage(const std::vector<PageSlot>& slots, const PageSettings& settings) {
  std::string page = Head(settings);
  // Empty `slots` gives "0 slots", "No votes yet." and an empty "Every slot" part; exactly one
  // gives "1 slot".
  page += "<p>" + std::to_string(slots.size()) + (slots.size() == 1 ? " slot" : " slots") +
          " in the gallery.</p>\n";
  Ranking(slots, page);
  page += "<h2>Every slot</h2>\n";
  for (const auto& slot : slots) Slot(slot, settings, page);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace mm
