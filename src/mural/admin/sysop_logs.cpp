/*
 * Prints each of the door's two logs under its own heading, line by line, with every byte passed
 * through SysopText so nothing in a log can drive the sysop's terminal.
 */
#include "mural/admin/sysop_logs.h"

#include "mural/admin/picture_file.h"
#include "mural/admin/sysop_text.h"
#include "mural/gallery_files.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr std::string_view kLogs[] = {kIntrusionLogName, "LINTEL.ERR"};

}  // namespace

void ShowLogs(const std::filesystem::path& dir, std::ostream& out) {
  for (std::string_view name : kLogs) {
    out << "== " << name << " ==\n";
    auto bytes = ReadPictureBytes(GalleryPath(dir, name));
    // When the read gives no bytes the log gets a placeholder line and the loop moves on to the
    // next log.
    if (!bytes) {
      out << "(no log yet)\n";
      continue;
    }
    for (const auto& line : SplitDosText(*bytes)) out << SysopText(line) << "\n";
  }
}

}  // namespace mm
