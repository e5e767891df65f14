#pragma once
// The arguments of "export": OUTDIR and the options that shape the page.
//   --title TEXT     the page's title (UTF-8)
//   --config FILE    a door configuration file: its board name (line 2) is the title unless
//                    --title is given
//   --base-url URL   an http(s) URL every link to the export's files starts with, for a page
//                    served from somewhere other than its files
#include <filesystem>
#include <string>
#include <vector>

#include "export/gallery_page.h"

namespace mm {

struct ExportOptions {
  std::filesystem::path outDir;
  PageSettings page;
};

// Throws ToolFailure saying what is wrong with the arguments.
ExportOptions ParseExportOptions(const std::vector<std::string>& args);

// `url` as a base for links (ending in "/"); ToolFailure unless it is an http or https URL
// with a host, and no query, fragment, blank or quote.
std::string BaseUrl(const std::string& url);

}  // namespace mm
