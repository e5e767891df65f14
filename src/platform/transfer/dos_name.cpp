/*
 * Checks that a name is an 8.3 DOS name built from letters, digits and a fixed set of symbols, and
 * that an upload name is not one of the listed door files, compared without regard to case.
 */
#include "platform/transfer/dos_name.h"

#include <strings.h>

#include <string>

namespace mm {
namespace {

constexpr std::size_t kBaseLength = 8, kExtensionLength = 3;
constexpr std::string_view kSymbols = "_-!#$%&'()@^{}~";
constexpr std::string_view kDoorFiles[] = {"MURAL.DAT", "MURALBAK.DAT", "VOTERS.DAT",
                                           "MURAL.KIK", "MURAL.LCK",    "LINTEL.ERR"};

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kSymbols.find(c) != std::string_view::npos;
}

bool IsNamePart(std::string_view part, std::size_t longest) {
  if (part.size() > longest) return false;
  for (char c : part) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

}  // namespace

bool IsDosFileName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // Only the first dot splits the name, so "A.B.C" fails on the dot left in its extension. "NAME."
  // passes with an empty extension, and ".TXT" fails on its empty base.
  return !base.empty() && IsNamePart(base, kBaseLength) && IsNamePart(extension, kExtensionLength);
}

bool IsUploadFileName(std::string_view name) {
  if (!IsDosFileName(name)) return false;
  const std::string text(name);
  for (std::string_view own : kDoorFiles) {
    if (strcasecmp(text.c_str(), std::string(own).c_str()) == 0) return false;
  }
  return true;
}

}  // namespace mm
