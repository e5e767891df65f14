/*
 * Sends sysop messages as ANSI escape sequences straight to the local console: clearing, then
 * positioned coloured text or plain lines.
 */
#include "dropfile/local_notice.h"

#include <string>

namespace mm {

void ClearLocalScreen(Door& door) { door.console.Write("\x1b[0m\x1b[2J\x1b[1;1H"); }

void ShowLocalText(Door& door, int row, int column, std::string_view text) {
  std::string bytes = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  bytes += "\x1b[1;31;40m";
  bytes += text;
  bytes += "\x1b[0m";
  door.console.Write(bytes);
}

void ShowLocalLine(Door& door, std::string_view text) {
  std::string bytes(text);
  bytes += "\r\n";
  door.console.Write(bytes);
}

}  // namespace mm
