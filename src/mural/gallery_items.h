#pragma once
// The item format shared by the gallery file and the voters list: items separated by commas
// and line ends, an item that starts with a double quote running to the next double quote.
#include <functional>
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
  // Whether the item Next() last gave opened a quote the text never closed.
  bool LastItemUnclosed() const { return lastUnclosed_; }

 private:
  void ConsumeSeparator();
  std::string_view bytes_;
  std::size_t pos_ = 0;
  // Where the next text after pos_ starts (npos: none), as last looked up.
  mutable std::size_t contentFrom_ = 0;
  mutable bool contentKnown_ = false;
  bool lastUnclosed_ = false;
};

struct GalleryRecord {
  std::string name, password, votes;
};

// Every record of a gallery file, three items each; a record cut short by the end of the
// file gets empty items.
std::vector<GalleryRecord> ParseGalleryRecords(std::string_view bytes);
// The same, one record at a time, never holding more: a damaged file of nothing but
// separators is millions of empty records. `each` returns false to stop.
void ForEachGalleryRecord(std::string_view bytes,
                          const std::function<bool(GalleryRecord&&)>& each);
// The first `limit` records only.
std::vector<GalleryRecord> ParseGalleryRecords(std::string_view bytes, std::size_t limit);
std::size_t CountGalleryRecords(std::string_view bytes);
// Every item of a list file.
std::vector<std::string> ParseItems(std::string_view bytes);

// What to write before a new record so that it starts a record of its own: "" for a file
// of whole records; for one cut short (a disk fault), the quote it left open, the items its
// last record lacks and a line end, so that record reads as it did.
std::string CompletionOfLastRecord(std::string_view bytes);

// One record as written: each field in double quotes, commas between, CR LF after.
std::string FormatRecord(const GalleryRecord& record);
// One quoted item on a line of its own.
std::string FormatQuotedLine(std::string_view item);

}  // namespace mm
