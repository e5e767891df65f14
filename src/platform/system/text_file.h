#pragma once
// DOS text files: read with CR LF or LF line ends up to a Ctrl-Z; written with CR LF,
// through a temporary file renamed over the target so a failure leaves no half file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mm {

// Lines of a text file (without their ends), read as ReadWholeFile does. Throws DoorError.
std::vector<std::string> ReadDosTextLines(const std::filesystem::path& path, int16_t location);

// Splits already-read bytes into lines the same way.
std::vector<std::string> SplitDosText(std::string_view bytes);

// Writes the lines, each ended by CR LF, replacing the file in one rename.
// Throws DoorError(errno-mapped, location); the old file is untouched on failure.
void WriteDosTextAtomic(const std::filesystem::path& path, const std::vector<std::string>& lines,
                        int16_t location);

// Writes bytes through a temporary file beside `path` and renames it over `path`. When
// `path` is a link, the file it names is replaced and the link stays; an existing file keeps
// its mode, and its owner and group where the door may set them.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, int16_t location);

// The same through a named work file (created anew, never through a link): written,
// flushed, renamed over `path`, and the directory flushed. The work file is removed on
// failure.
void ReplaceFileVia(const std::filesystem::path& workFile, const std::filesystem::path& path,
                    std::string_view bytes, int16_t location);

// Writes every byte to a descriptor, retrying after signals. Returns 0 or the errno.
int WriteFully(int fd, std::string_view bytes);

// Whole file as bytes: a regular file of at most 1 MiB, links followed. Throws DoorError.
std::string ReadWholeFile(const std::filesystem::path& path, int16_t location);

}  // namespace mm
