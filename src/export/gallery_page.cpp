#include "export/gallery_page.h"

#include <algorithm>

#include "export/drawn_art.h"
#include "mural/admin/sysop_text.h"

namespace mm {
namespace {

constexpr std::size_t kRankingLength = 10;

constexpr const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>MURALMAKER gallery</title>\n<style>\n"
    "body{background:#111;color:#ddd;font-family:sans-serif;margin:0 auto;padding:1em;"
    "max-width:60em}\n"
    "a{color:#6cf}h1,h2{color:#fd5}\n"
    ".slot{border-top:1px solid #444;padding:.5em 0}\n"
    ".slot h3{margin:.2em 0}.meta{color:#aaa;margin:.2em 0}\n"
    ".slot img{display:block;max-width:100%;height:auto;image-rendering:pixelated}\n"
    "ol li{margin:.2em 0}\n"
    "</style>\n</head>\n<body>\n<h1>MURALMAKER gallery</h1>\n";

std::string Votes(int votes) { return std::to_string(votes) + (votes == 1 ? " vote" : " votes"); }

std::string SauceLine(const SauceRecord& sauce) {
  std::string line;
  if (!sauce.title.empty()) line += "&ldquo;" + HtmlText(sauce.title) + "&rdquo;";
  if (!sauce.author.empty()) line += (line.empty() ? "by " : " by ") + HtmlText(sauce.author);
  if (!sauce.group.empty()) line += (line.empty() ? "" : " / ") + HtmlText(sauce.group);
  return line;
}

void Ranking(const std::vector<PageSlot>& slots, std::string& page) {
  std::vector<const PageSlot*> ranked;
  for (const auto& slot : slots) {
    if (slot.votes > 0) ranked.push_back(&slot);
  }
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
    page += "<li><a href=\"#slot-" + std::to_string(slot->slot) + "\">#" +
            std::to_string(slot->slot) + " " + HtmlText(slot->name) + "</a> &ndash; " +
            Votes(slot->votes) + "</li>\n";
  }
  page += "</ol>\n";
}

void Slot(const PageSlot& slot, std::string& page) {
  std::string number = std::to_string(slot.slot);
  page += "<section class=\"slot\" id=\"slot-" + number + "\">\n<h3>#" + number + " " +
          HtmlText(slot.name) + "</h3>\n<p class=\"meta\">" + Votes(slot.votes) + "</p>\n";
  if (slot.sauce) {
    std::string line = SauceLine(*slot.sauce);
    if (!line.empty()) page += "<p class=\"meta sauce\">" + line + "</p>\n";
  }
  if (slot.undrawn) {
    page += "<p class=\"meta\">This picture could not be drawn.</p>\n";
  } else if (slot.image.empty()) {
    page += "<p class=\"meta\">No picture.</p>\n";
  } else {
    if (slot.cut) {
      page += "<p class=\"meta\">Cut: only the first " + std::to_string(kMaxDrawnRows) +
              " rows are drawn.</p>\n";
    }
    page += "<img src=\"" + slot.image + "\" width=\"" + std::to_string(slot.width) +
            "\" height=\"" + std::to_string(slot.height) + "\" alt=\"" + HtmlText(slot.name) +
            "\" loading=\"lazy\">\n";
  }
  page += "</section>\n";
}

}  // namespace

std::string HtmlText(std::string_view cp437) {
  std::string html;
  for (char c : SysopText(cp437)) {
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

std::string GalleryPage(const std::vector<PageSlot>& slots) {
  std::string page = kHead;
  page += "<p>" + std::to_string(slots.size()) + (slots.size() == 1 ? " slot" : " slots") +
          " in the gallery.</p>\n";
  Ranking(slots, page);
  page += "<h2>Every slot</h2>\n";
  for (const auto& slot : slots) Slot(slot, page);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace mm
