#include "export/drawn_art.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "display/sauce.h"

namespace mm {
namespace {

// SAUCE letter spacing (flag bits 1-2): 2 asks for the 9-pixel VGA font.
constexpr uint8_t kNinePixelSpacing = 2;
// How far libansilove looks for the letter that ends a sequence.
constexpr std::size_t kSequenceReach = 14;

// A sequence's number as libansilove reads it: anything but a plain number in range is 0.
uint32_t SequenceNumber(std::string_view text) {
  // (It reads with strtonum: leading blanks and a plus sign pass.)
  while (!text.empty() && std::string_view(" \t\n\v\f\r").find(text[0]) != std::string_view::npos) {
    text.remove_prefix(1);
  }
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The cursor as the renderer moves it; the integer types are the renderer's own, so even a
// hostile number wraps the way it does there.
struct Cursor {
  int32_t row = 0, column = 0, savedRow = 0, savedColumn = 0;
};

// Applies the sequence ending in `letter` with parameters `text`.
void Apply(char letter, std::string_view text, int columns, Cursor& at) {
  // The renderer copies the parameters as a C string: a NUL ends them.
  text = text.substr(0, text.find('\0'));
  switch (letter) {
    case 'H':
    case 'f': {
      uint32_t line = 1, column = 1;
      auto semicolon = text.find(';');
      if (!text.empty() && text[0] == ';') {
        auto rest = text.substr(1);
        column = SequenceNumber(rest.substr(0, rest.find(';')));
      } else if (!text.empty()) {
        line = SequenceNumber(text.substr(0, semicolon));
        if (semicolon != std::string_view::npos) {
          auto rest = text.substr(semicolon + 1);
          if (!rest.empty()) column = SequenceNumber(rest.substr(0, rest.find(';')));
        }
      }
      at.row = static_cast<int32_t>(line - 1);
      at.column = static_cast<int32_t>(column - 1);
      break;
    }
    case 'A': {
      uint32_t by = SequenceNumber(text);
      at.row = static_cast<int32_t>(static_cast<uint32_t>(at.row) - (by ? by : 1));
      if (at.row < 0) at.row = 0;
      break;
    }
    case 'B': {
      uint32_t by = SequenceNumber(text);
      at.row = static_cast<int32_t>(static_cast<uint32_t>(at.row) + (by ? by : 1));
      break;
    }
    case 'C': {
      uint32_t by = SequenceNumber(text);
      at.column = static_cast<int32_t>(static_cast<uint32_t>(at.column) + (by ? by : 1));
      if (at.column > columns) at.column = columns;
      break;
    }
    case 'D': {
      uint32_t by = SequenceNumber(text);
      at.column = static_cast<int32_t>(static_cast<uint32_t>(at.column) - (by ? by : 1));
      if (at.column < 0) at.column = 0;
      break;
    }
    case 's':
      at.savedRow = at.row;
      at.savedColumn = at.column;
      break;
    case 'u':
      at.row = at.savedRow;
      at.column = at.savedColumn;
      break;
    case 'J':
      // A cleared screen starts the drawing again from the top.
      if (SequenceNumber(text) == 2) at.row = at.column = 0;
      break;
    default:
      break;
  }
}

bool EndsSequence(char c) {
  return std::string_view("HfABCDsuJmphlKt").find(c) != std::string_view::npos;
}

// Where the art must end so that nothing is drawn below row `maxRows`; art.size() when
// nothing is.
std::size_t CutPoint(std::string_view art, int columns, int maxRows) {
  Cursor at;
  bool inSequence = false;
  for (std::size_t i = 0; i < art.size(); ++i) {
    if (at.column == columns) {
      ++at.row;
      at.column = 0;
    }
    char c = art[i];
    if (inSequence) {
      inSequence = false;
      std::size_t reach = std::min(art.size() - i, kSequenceReach);
      for (std::size_t n = 0; n < reach; ++n) {
        if (EndsSequence(art[i + n])) {
          Apply(art[i + n], art.substr(i, n), columns, at);
          i += n;
          break;
        }
      }
      continue;
    }
    switch (c) {
      case '\n':
        ++at.row;
        at.column = 0;
        break;
      case '\r':
        break;
      case '\t':
        at.column += 8;
        break;
      case '\x1a':
        return art.size();
      case '\x1b':
        if (i + 1 < art.size() && art[i + 1] == '[') {
          inSequence = true;
          ++i;
        }
        break;
      default:
        if (at.row >= maxRows) return i;
        ++at.column;
    }
  }
  return art.size();
}

}  // namespace

DrawnArt BoundArt(std::string_view bytes) {
  SauceScan scan = ScanSauce(bytes);
  DrawnArt drawn;
  if (scan.record) {
    int columns = scan.record->Columns();
    if (columns >= 1 && columns <= kMaxArtColumns) drawn.columns = columns;
    drawn.iceColours = scan.record->IceColours();
    drawn.ninePixelFont = ((scan.record->flags >> 1) & 3) == kNinePixelSpacing;
  }
  std::string_view art = bytes.substr(0, scan.artLength);
  std::size_t keep = CutPoint(art, drawn.columns, kMaxDrawnRows);
  drawn.cut = keep < art.size();
  drawn.art = art.substr(0, keep);
  return drawn;
}

}  // namespace mm
