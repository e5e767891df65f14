#include "export/picture_render.h"

#include <ansilove.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "display/sauce.h"

namespace mm {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kMaxColumns = 1000;
// SAUCE letter spacing (flag bits 1-2): 2 asks for the 9-pixel VGA font.
constexpr uint8_t kNinePixelSpacing = 2;

// A caller's picture may ask for an enormous canvas; the child gets bounded time and memory.
constexpr rlim_t kRenderSeconds = 30;
constexpr rlim_t kRenderBytes = rlim_t{2} << 30;

void LimitChild() {
  // The renderer's own complaints would garble the tool's one-line messages.
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  struct rlimit cpu {kRenderSeconds, kRenderSeconds};
  ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__
  // (AddressSanitizer reserves far more address space than this for itself.)
  struct rlimit memory {kRenderBytes, kRenderBytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
}

[[noreturn]] void RenderInChild(std::string_view bytes, const std::string& temp) {
  LimitChild();
  SauceScan scan = ScanSauce(bytes);
  struct ansilove_ctx ctx;
  struct ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) ::_exit(1);
  ctx.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
  ctx.length = scan.artLength;
  options.font = ANSILOVE_FONT_CP437;
  options.columns = kDefaultColumns;
  options.bits = 8;
  if (scan.record) {
    int columns = scan.record->Columns();
    if (columns > 0 && columns <= kMaxColumns) options.columns = static_cast<int16_t>(columns);
    options.icecolors = scan.record->IceColours();
    if (((scan.record->flags >> 1) & 3) == kNinePixelSpacing) options.bits = 9;
  }
  if (ctx.length == 0 || ansilove_ansi(&ctx, &options) != 0 ||
      ansilove_savefile(&ctx, temp.c_str()) != 0) {
    ::_exit(1);
  }
  ::_exit(0);
}

}  // namespace

bool RenderPicture(std::string_view bytes, const std::filesystem::path& png) {
  std::string temp = png.string() + ".tmp";
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) RenderInChild(bytes, temp);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  bool made = WIFEXITED(status) && WEXITSTATUS(status) == 0 && PngSize(temp).width > 0 &&
              std::rename(temp.c_str(), png.c_str()) == 0;
  if (!made) ::unlink(temp.c_str());
  return made;
}

RenderSize PngSize(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), header)) return {};
  auto word = [&](int at) {
    return static_cast<int>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                            header[at + 3]);
  };
  return {word(16), word(20)};
}

}  // namespace mm
