#pragma once
// The static web page of the gallery: every slot in order, a "most votes" ranking, no script,
// and every text a caller or an art editor wrote escaped. Each picture links to its
// full-size image and to its original file; the page fits a phone's width.
#include <optional>
#include <string>
#include <vector>

#include "display/sauce.h"

namespace mm {

struct PageSlot {
  int slot = 0;
  std::string name;  // CP437, as stored
  int votes = 0;
  std::string image;  // file name of the PNG beside the page; empty: no picture
  int width = 0, height = 0;
  bool cut = false;      // the image shows only the first rows
  bool undrawn = false;  // the picture is there but could not be drawn
  std::string original;  // file name of the picture as uploaded; empty: none
  std::size_t originalBytes = 0;
  std::optional<SauceRecord> sauce;
  std::string uploader;  // CP437; empty: not known
  std::string uploaded;  // "2026-12-13 21:05"; empty: not known
};

inline constexpr std::string_view kDefaultPageTitle = "MURALMAKER gallery";

struct PageSettings {
  std::string title{kDefaultPageTitle};  // UTF-8
  // Put before every link to a file of the export; empty: links relative to the page.
  // Otherwise an http(s) URL ending in "/".
  std::string baseUrl;
};

std::string GalleryPage(const std::vector<PageSlot>& slots, const PageSettings& settings = {});
// Caller text (CP437) as HTML text: UTF-8 with &, <, >, " and ' escaped.
std::string HtmlText(std::string_view cp437);
// UTF-8 text with the same characters escaped.
std::string HtmlEscape(std::string_view utf8);

}  // namespace mm
