#pragma once
// The item format shared by the gallery file and the voters list: items separated by commas
// and line ends, an item that starts with a double quote running to the next double quote.
#include <string>
#include <string_view>
#include <vector>

namespace mm {

class ItemReader {
 public:
  // The text ends at the first Ctrl-Z, as DOS text files do.
  explicit ItemReader(std::string_view bytes);
  // True when nothing but blanks and line ends is left.
  bool AtEnd() const;
  // The next item; "" past the end.
  std::string Next();

 private:
  void ConsumeSeparator();
  std::string_view bytes_;
  std::size_t pos_ = 0;
  // Where the next text after pos_ starts (npos: none), as last looked up.
  mutable std::size_t contentFrom_ = 0;
  mutable bool contentKnown_ = false;
};

struct GalleryRecord {
  std::string name, password, votes;
};

// Every record of a gallery file, three items each; a record cut short by the end of the
// file gets empty items.
std::vector<GalleryRecord> ParseGalleryRecords(std::string_view bytes);
// Every item of a list file.
std::vector<std::string> ParseItems(std::string_view bytes);

// One record as written: each field in double quotes, commas between, CR LF after.
std::string FormatRecord(const GalleryRecord& record);
// One quoted item on a line of its own.
std::string FormatQuotedLine(std::string_view item);

}  // namespace mm
