#include "mural/gallery_items.h"

namespace mm {

ItemReader::ItemReader(std::string_view bytes) : bytes_(bytes) {
  auto end = bytes_.find('\x1a');
  if (end != std::string_view::npos) bytes_ = bytes_.substr(0, end);
}

bool ItemReader::AtEnd() const {
  // Blank lines are looked over once, not again for every item read among them.
  if (!contentKnown_ || contentFrom_ < pos_) {
    contentFrom_ = bytes_.find_first_not_of(" \r\n", pos_);
    contentKnown_ = true;
  }
  return contentFrom_ == std::string_view::npos;
}

void ItemReader::ConsumeSeparator() {
  if (pos_ >= bytes_.size()) return;
  char c = bytes_[pos_];
  if (c == ',' || c == '\n') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }
}

std::string ItemReader::Next() {
  lastUnclosed_ = false;
  while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
  if (pos_ >= bytes_.size()) return {};
  if (bytes_[pos_] == '"') {
    std::size_t close = bytes_.find('"', pos_ + 1);
    if (close == std::string_view::npos) {
      close = bytes_.size();
      lastUnclosed_ = true;
    }
    std::string item(bytes_.substr(pos_ + 1, close - pos_ - 1));
    pos_ = std::min(close + 1, bytes_.size());
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    ConsumeSeparator();
    return item;
  }
  std::size_t end = bytes_.find_first_of(",\r\n", pos_);
  if (end == std::string_view::npos) end = bytes_.size();
  std::string item(bytes_.substr(pos_, end - pos_));
  pos_ = end;
  ConsumeSeparator();
  return item;
}

void ForEachGalleryRecord(std::string_view bytes,
                          const std::function<bool(GalleryRecord&&)>& each) {
  ItemReader reader(bytes);
  while (!reader.AtEnd()) {
    GalleryRecord record;
    record.name = reader.Next();
    record.password = reader.Next();
    record.votes = reader.Next();
    if (!each(std::move(record))) return;
  }
}

std::vector<GalleryRecord> ParseGalleryRecords(std::string_view bytes, std::size_t limit) {
  std::vector<GalleryRecord> records;
  if (limit == 0) return records;
  ForEachGalleryRecord(bytes, [&](GalleryRecord&& record) {
    records.push_back(std::move(record));
    return records.size() < limit;
  });
  return records;
}

std::vector<GalleryRecord> ParseGalleryRecords(std::string_view bytes) {
  return ParseGalleryRecords(bytes, static_cast<std::size_t>(-1));
}

std::size_t CountGalleryRecords(std::string_view bytes) {
  std::size_t count = 0;
  ForEachGalleryRecord(bytes, [&count](GalleryRecord&&) {
    ++count;
    return true;
  });
  return count;
}

std::string CompletionOfLastRecord(std::string_view bytes) {
  ItemReader reader(bytes);
  std::size_t items = 0;
  bool unclosed = false;
  while (!reader.AtEnd()) {
    reader.Next();
    ++items;
    unclosed = reader.LastItemUnclosed();
  }
  std::string completion = unclosed ? "\"" : "";
  std::size_t lacking = (3 - items % 3) % 3;
  if (lacking > 0) {
    // Right after a separator the next item has begun already; otherwise a comma starts it.
    auto last = bytes.find_last_not_of(' ');
    bool afterSeparator = !unclosed && last != std::string_view::npos &&
                          (bytes[last] == ',' || bytes[last] == '\n' || bytes[last] == '\r');
    for (std::size_t i = 0; i < lacking; ++i) {
      completion += (i == 0 && afterSeparator) ? "\"\"" : ",\"\"";
    }
  }
  // A last line without its end would run into the new record; a CR alone would read as
  // one more item before it.
  if (completion.empty() && !bytes.empty() && bytes.back() == '\r') return "\n";
  if (!completion.empty() || (!bytes.empty() && bytes.back() != '\n')) completion += "\r\n";
  return completion;
}

std::vector<std::string> ParseItems(std::string_view bytes) {
  ItemReader reader(bytes);
  std::vector<std::string> items;
  while (!reader.AtEnd()) items.push_back(reader.Next());
  return items;
}

namespace {

// A field is written in quotes. One that holds a quote can only have been read unquoted (an
// older door wrote it that way and it broke apart), so it goes back unquoted: rewriting the
// file for a vote then keeps every record where it was.
std::string FormatField(const std::string& field) {
  if (field.find('"') != std::string::npos) return field;
  return "\"" + field + "\"";
}

}  // namespace

std::string FormatRecord(const GalleryRecord& record) {
  return FormatField(record.name) + "," + FormatField(record.password) + "," +
         FormatField(record.votes) + "\r\n";
}

std::string FormatQuotedLine(std::string_view item) { return "\"" + std::string(item) + "\"\r\n"; }

}  // namespace mm
