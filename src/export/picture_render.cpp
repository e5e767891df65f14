#include "export/picture_render.h"

#include <ansilove.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "mural/gallery_files.h"
#include "platform/system/door_error.h"
#include "platform/system/fresh_file.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

constexpr int kFontHeight = 16;

void LimitChild(const RenderLimits& limits) {
  // The renderer's own complaints would garble the tool's one-line messages.
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) ::dup2(null, STDERR_FILENO);
  rlim_t seconds = static_cast<rlim_t>(limits.cpuSeconds);
  struct rlimit cpu {seconds, seconds};
  ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef __SANITIZE_ADDRESS__
  // (AddressSanitizer reserves far more address space than this for itself.)
  rlim_t bytes = static_cast<rlim_t>(limits.memoryBytes);
  struct rlimit memory {bytes, bytes};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
}

[[noreturn]] void RenderInChild(const DrawnArt& drawn, int out, const RenderLimits& limits) {
  LimitChild(limits);
  struct ansilove_ctx ctx;
  struct ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) ::_exit(1);
  ctx.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(drawn.art.data()));
  ctx.length = drawn.art.size();
  options.font = ANSILOVE_FONT_CP437;
  options.columns = static_cast<int16_t>(drawn.columns);
  options.bits = drawn.ninePixelFont ? 9 : 8;
  options.icecolors = drawn.iceColours;
  // The image is made in memory and written to the descriptor the parent made.
  if (ctx.length == 0 || ansilove_ansi(&ctx, &options) != 0 || ctx.png.length <= 0) ::_exit(1);
  std::string_view png(reinterpret_cast<const char*>(ctx.png.buffer),
                       static_cast<std::size_t>(ctx.png.length));
  ::_exit(WriteFully(out, png) == 0 && ::fsync(out) == 0 ? 0 : 1);
}

// Waits for the child, for at most `wallMilliseconds`; a child still running then is
// killed. True when it ended by itself with status 0.
bool ChildSucceeded(pid_t child, int wallMilliseconds) {
  // (The C library may not wrap pidfd_open yet.)
  int watch = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (watch >= 0) {
    pollfd ended{watch, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&ended, 1, wallMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) ::kill(child, SIGKILL);
    ::close(watch);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RenderSize SizeFromHeader(const unsigned char (&header)[24]) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(std::begin(kSignature), std::end(kSignature), header)) return {};
  auto word = [&](int at) {
    return static_cast<int>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
                            header[at + 3]);
  };
  return {word(16), word(20)};
}

RenderSize PngSizeOf(int fd) {
  unsigned char header[24] = {};
  std::size_t got = 0;
  while (got < sizeof header) {
    ssize_t n = ::pread(fd, header + got, sizeof header - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  return SizeFromHeader(header);
}

}  // namespace

RenderSize RenderPicture(const DrawnArt& art, const std::filesystem::path& outDir,
                         const std::string& image, const RenderLimits& limits) {
  FreshFile file(outDir, kLocPicture);
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) RenderInChild(art, file.fd(), limits);
  if (!ChildSucceeded(child, limits.wallMilliseconds)) return {};
  RenderSize size = PngSizeOf(file.fd());
  // Bounded art never draws past the cap; should the renderer think otherwise, the image
  // is not published.
  if (size.width <= 0 || size.height > kMaxDrawnRows * kFontHeight) return {};
  file.CommitAs(image);
  return size;
}

RenderSize PngSize(const std::filesystem::path& png) {
  int fd = ::open(png.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  RenderSize size;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) size = PngSizeOf(fd);
  ::close(fd);
  return size;
}

}  // namespace mm
