/*
 * Turns the export tool's command-line words into ExportOptions: exactly one output folder, plus
 * --title, --config and --base-url, each at most once. A title is checked as printable UTF-8 text.
 * Without a title, the second line of a --config file supplies the board's name. A base URL is
 * checked and given a trailing slash. Every problem throws ToolFailure with a message for the
 * sysop.
 */
#include "export/export_options.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "display/error_report.h"
#include "lintel/door_config.h"
#include "mural/admin/sysop_text.h"
#include "mural/admin/tool_failure.h"
#include "platform/system/door_error.h"

namespace mm {
namespace {

constexpr std::size_t kBoardNameLine = 1;

// Whether `text` is UTF-8 without control characters.
bool PrintableUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // The lead byte sets the sequence length: below 0x80 one byte, C2 to DF two, E0 to EF three,
    // F0 to F4 four. Bytes 0x80 to 0xC1 cannot start a sequence and fail. For example, C3 A9
    // passes.
    std::size_t length = byte < 0x80 ? 1 : byte >= 0xf0 && byte < 0xf5 ? 4
                                        : byte >= 0xe0               ? 3
                                        : byte >= 0xc2 && byte < 0xe0 ? 2
                                                                      : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    // (C1 controls: C2 80 to C2 9F.)
    if (byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) return false;
    i += length;
  }
  return true;
}

std::string Trimmed(std::string_view text) {
  // Only spaces and tabs count as blanks here.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The board's name from a door configuration file, as the sysop's terminal shows it.
std::string BoardName(const std::string& configFile) {
  std::error_code ec;
  std::vector<std::string> lines;
  try {
    // A DoorError from reading the configuration becomes a ToolFailure that names the file, the
    // error's text and its number.
    lines = ReadDoorConfigLines(configFile, std::filesystem::current_path(ec));
  } catch (const DoorError& error) {
    throw ToolFailure(configFile + ": " + ErrorText(error.number) + " (error " +
                      std::to_string(error.number) + ")");
  }
  // Index 1 is the file's second line. It passes through SysopText and is then stripped of blanks
  // and tabs, so a line of only blanks is refused.
  std::string name = Trimmed(SysopText(lines[kBoardNameLine]));
  if (name.empty()) throw ToolFailure(configFile + ": line 2 (the board's name) is empty");
  return name;
}

bool UrlCharacter(char c) {
  // RFC 3986 unreserved and reserved characters and '%', less the ones that end a path.
  static constexpr std::string_view kAllowed = "-._~:/[]@!$&()*+,;=%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kAllowed.find(c) != std::string_view::npos;
}

}  // namespace

std::string BaseUrl(const std::string& url) {
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t schemeEnd = lower.starts_with("http://")    ? 7
                          : lower.starts_with("https://") ? 8
                                                          : 0;
  std::size_t hostEnd = schemeEnd == 0 ? 0 : url.find('/', schemeEnd);
  bool host = schemeEnd > 0 && hostEnd != schemeEnd && schemeEnd < url.size();
  if (!host || !std::all_of(url.begin(), url.end(), UrlCharacter)) {
    throw ToolFailure("--base-url \"" + SysopText(url) +
                      "\" is not an http:// or https:// address with a host (and without ?, "
                      "#, blanks or quotes)");
  }
  return url.ends_with('/') ? url : url + "/";
}

ExportOptions ParseExportOptions(const std::vector<std::string>& args) {
  ExportOptions options;
  std::optional<std::string> title, config, baseUrl;
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string>* value = args[i] == "--title"      ? &title
                                        : args[i] == "--config"   ? &config
                                        : args[i] == "--base-url" ? &baseUrl
                                                                  : nullptr;
    // Any word starting with "--" must be one of the three options; every other word counts as a
    // folder.
    if (value == nullptr && args[i].starts_with("--")) {
      throw ToolFailure("unknown option \"" + SysopText(args[i]) + "\"");
    }
    if (value == nullptr) {
      folders.push_back(args[i]);
      continue;
    }
    // An option as the last word has no value; a repeated option is refused even if both values
    // are equal.
    if (i + 1 == args.size()) throw ToolFailure(args[i] + " needs a value");
    if (*value) throw ToolFailure(args[i] + " given twice");
    *value = args[++i];
  }
  // No folder and more than one folder both fail.
  if (folders.size() != 1) throw ToolFailure("give one OUTDIR (usage: export OUTDIR [OPTIONS])");
  options.outDir = folders[0];
  // --title takes priority: when both are given, the configuration file is never read. With
  // neither, the title keeps ExportOptions' default.
  if (title) {
    if (Trimmed(*title).empty() || !PrintableUtf8(*title)) {
      throw ToolFailure("--title must be UTF-8 text, not empty, without control characters");
    }
    options.page.title = *title;
  } else if (config) {
    options.page.title = BoardName(*config);
  }
  if (baseUrl) options.page.baseUrl = BaseUrl(*baseUrl);
  return options;
}

}  // namespace mm
