#pragma once
// The static web page of the gallery: every slot in order, a "most votes" ranking, no script,
// and every text a caller or an art editor wrote escaped.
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
  std::optional<SauceRecord> sauce;
};

std::string GalleryPage(const std::vector<PageSlot>& slots);
// Caller text (CP437) as HTML text: UTF-8 with &, <, >, " and ' escaped.
std::string HtmlText(std::string_view cp437);

}  // namespace mm
