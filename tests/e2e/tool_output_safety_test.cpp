// What "muralmaker-gallery export" and "backup" write lands only where they mean it: a link
// or a FIFO planted at any name they write is replaced, never written through or waited
// on; a caller's picture made to blow up the renderer is bounded and said to be cut; a
// picture that cannot be drawn is remembered and not tried again until it changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "e2e/e2e_fixtures.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// Each planted link points at its own file holding this text, so any write through a link shows up
// as changed content in ExpectVictimsUntouched.
constexpr const char* kVictimText = "ssh-ed25519 AAAAC3Nza sysop@board\n";
constexpr const char* kCutNote = "Cut: only the first 2000 rows are drawn.";
constexpr const char* kUndrawnNote = "This picture could not be drawn.";

// Builds a 128-byte record that starts with "SAUCE00", with `columns` stored little-endian at
// offsets 96 and 97; for example, 1000 becomes 0xE8 then 0x03.
std::string Sauce(int columns) {
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record[94] = 1;
  record[95] = 1;
  record[96] = static_cast<char>(columns & 0xff);
  record[97] = static_cast<char>(columns >> 8);
  return record;
}

// 140 bytes that ask libansilove for an 8000 x 224,016 canvas.
std::string HostilePicture() { return "X\x1b[14000BX\n\x1a" + Sauce(1000); }

// Each row sets a colour that cycles through eight values (i % 8) and ends in CR LF, so `rows`
// rows of art make that many text lines; for example, 3000 rows is far past the 2000-row cut.
std::string TallPicture(int rows) {
  std::string art;
  for (int i = 0; i < rows; ++i) art += "\x1b[1;3" + std::to_string(i % 8) + "mrow\r\n";
  return art;
}

// Returns the src values in page order, and the tests index them as slot 1, 2 and so on, so the
// page must list images in slot order.
std::vector<std::string> ImageSources(const std::string& page) {
  std::vector<std::string> sources;
  std::regex image("<img src=\"([^\"]+)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), image), end; it != end; ++it) {
    sources.push_back((*it)[1]);
  }
  return sources;
}

// The section of the page for `slot`.
std::string SlotSection(const std::string& page, int slot) {
  // Returns an empty string when the slot's id is absent, so a search for a note in it finds
  // nothing. When no closing tag follows, the count is huge and substr stops at the page's end.
  std::size_t at = page.find("id=\"slot-" + std::to_string(slot) + "\"");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</section>", at) - at);
}

struct PngHeader {
  int width = 0, height = 0;
};
// A file shorter than 24 bytes, or one whose bytes 1 to 3 are not "PNG", gives 0 by 0, so the size
// checks fail instead of reading past the end.
PngHeader PngHeaderOf(const std::filesystem::path& path) {
  std::string bytes = ReadAll(path);
  if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG") return {};
  // Reads a big-endian 32-bit value. Offsets 16 and 20 are the width and height in the PNG header
  // chunk.
  auto word = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(bytes[at]) << 24 |
                            static_cast<unsigned char>(bytes[at + 1]) << 16 |
                            static_cast<unsigned char>(bytes[at + 2]) << 8 |
                            static_cast<unsigned char>(bytes[at + 3]));
  };
  return {word(16), word(20)};
}

bool IsRegularFile(const std::filesystem::path& path) {
  struct stat info {};
  // lstat does not follow links, so a link to a regular file, or a FIFO, both fail this check.
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

enum class Planted { kLink, kFifo };

class ToolOutputSafetyTest : public ::testing::TestWithParam<Planted> {
 protected:
  // The extra gallery files give the backup test every name it plants and then compares against.
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    WriteGallery(gallery(), {{"First", "pw", "1", PictureText("First")},
                             {"Second", "pw", "2", MakePicture("SECOND")}});
    WriteAll(gallery() / "voters.dat", "\"Ann Lee\"\r\n");
    WriteAll(gallery() / "MURAL.KIK", "\r\nAnn  failed password request for file number  2 \r\n");
    WriteAll(gallery() / "LINTEL.ERR", "error 61 at 130\r\n");
    std::filesystem::create_directories(victims());
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  std::filesystem::path victims() const { return dir_ / "home" / ".ssh"; }
  // A link to a victim file of its own, or a FIFO, at `dir`/`name`.
  void Plant(const std::filesystem::path& dir, const std::string& name) {
    auto at = dir / name;
    if (GetParam() == Planted::kFifo) {
      // A FIFO with no reader would block a tool that opened it for writing, so the 60-second run
      // limit below catches that.
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0) << at;
      return;
    }
    // The counter gives every link a separate target, so writing through any single name is
    // caught.
    auto victim = victims() / ("authorized_keys-" + std::to_string(victimCount_++));
    WriteAll(victim, kVictimText);
    std::filesystem::create_symlink(victim, at);
  }
  void ExpectVictimsUntouched() {
    for (const auto& entry : std::filesystem::directory_iterator(victims())) {
      EXPECT_EQ(ReadAll(entry.path()), kVictimText) << entry.path();
    }
  }

  TempDir dir_;
  int victimCount_ = 0;
};

TEST_P(ToolOutputSafetyTest, ExportReplacesWhatIsPlantedAtEveryNameItWrites) {
  auto scout = dir_ / "scout", web = dir_ / "web";
  // The first export goes to an empty folder. It supplies the image names to plant at and the
  // bytes the planted run must reproduce.
  ToolResult first = RunGalleryTool(gallery(), {"export", scout.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  auto images = ImageSources(ReadAll(scout / "index.html"));
  ASSERT_EQ(images.size(), 2u);
  std::filesystem::create_directories(web);
  // The names are ".undrawn", the page, and each image with its ".tmp" twin. Every one of them is
  // planted before the second export.
  std::vector<std::string> names = {"index.html", ".undrawn"};
  for (const auto& image : images) {
    names.push_back(image);
    names.push_back(image + ".tmp");  // the name an older tool drew into
  }
  for (const auto& name : names) Plant(web, name);

  // Exit code -1 means the 60-second limit ran out, as a blocked FIFO open would cause.
  ToolResult exported = RunGalleryTool(gallery(), {"export", web.string()}, "", 60000);
  ASSERT_EQ(exported.code, 0) << exported.err << " (-1: it hung)";
  ExpectVictimsUntouched();
  EXPECT_TRUE(IsRegularFile(web / "index.html"));
  EXPECT_EQ(ReadAll(web / "index.html"), ReadAll(scout / "index.html"));
  for (const auto& image : images) {
    EXPECT_TRUE(IsRegularFile(web / image)) << image;
    EXPECT_EQ(ReadAll(web / image), ReadAll(scout / image)) << image;
  }
  // The tool must leave no ".fresh-" file behind after it moves its output into place.
  for (const auto& entry : std::filesystem::directory_iterator(web)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".fresh-")) << entry.path();
  }
}

TEST_P(ToolOutputSafetyTest, BackupReplacesWhatIsPlantedAtEveryNameItWrites) {
  auto backup = dir_ / "backup";
  std::filesystem::create_directories(backup);
  const std::vector<std::string> names = {"1",         "2",         "mural.dat",
                                           "voters.dat", "MURAL.KIK", "LINTEL.ERR"};
  for (const auto& name : names) Plant(backup, name);

  ToolResult copied = RunGalleryTool(gallery(), {"backup", backup.string()}, "", 60000);
  ASSERT_EQ(copied.code, 0) << copied.err << " (-1: it hung)";
  ExpectVictimsUntouched();
  for (const auto& name : names) {
    EXPECT_TRUE(IsRegularFile(backup / name)) << name;
    // Each backed-up file must hold the gallery file's bytes and be a regular file, not the
    // planted object.
    EXPECT_EQ(ReadAll(backup / name), ReadAll(gallery() / name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToolOutputSafetyTest,
                         ::testing::Values(Planted::kLink, Planted::kFifo),
                         [](const auto& testCase) {
                           // The names become the test-name suffixes Links and Fifos.
                           return testCase.param == Planted::kLink ? "Links" : "Fifos";
                         });

class HostilePictureExportTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(gallery()); }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  std::filesystem::path web() const { return dir_ / "web"; }
  // Uses the tool runner's default time limit, unlike the planted tests.
  ToolResult Export() { return RunGalleryTool(gallery(), {"export", web().string()}); }
  std::string Page() { return ReadAll(web() / "index.html"); }

  TempDir dir_;
};

TEST_F(HostilePictureExportTest, APictureThatAsksForAHugeCanvasIsCutAndSaysSo) {
  // Guards the stated size of the hostile input, so the test keeps matching the comment above
  // HostilePicture.
  ASSERT_EQ(HostilePicture().size(), 140u);
  WriteGallery(gallery(), {{"Hostile", "pw", "0", HostilePicture()},
                           {"Tall", "pw", "0", TallPicture(3000)},
                           {"Far", "pw", "0", "\x1b[2000000000;1HX"},
                           {"Plain", "pw", "0", TallPicture(25)}});
  ToolResult exported = Export();
  ASSERT_EQ(exported.code, 0) << exported.err;
  std::string page = Page();
  auto images = ImageSources(page);
  ASSERT_EQ(images.size(), 4u);
  struct Expected {
    int width, height;
    bool cut;
  };
  // The SAUCE width of 1000 is past what ANSI art is drawn in: 80 columns.
  const Expected expected[] = {{640, 16, true}, {640, 2000 * 16, true}, {640, 16, true},
                               {640, 25 * 16, false}};
  for (int slot = 1; slot <= 4; ++slot) {
    PngHeader png = PngHeaderOf(web() / images[slot - 1]);
    EXPECT_EQ(png.width, expected[slot - 1].width) << slot;
    EXPECT_EQ(png.height, expected[slot - 1].height) << slot;
    EXPECT_EQ(SlotSection(page, slot).find(kCutNote) != std::string::npos,
              expected[slot - 1].cut)
        << SlotSection(page, slot);
  }
}

TEST_F(HostilePictureExportTest, APictureThatCannotBeDrawnIsRememberedUntilItChanges) {
  // Nothing before its end-of-file mark: there is nothing to draw.
  WriteGallery(gallery(), {{"Good", "pw", "0", TallPicture(3)},
                           {"Empty Art", "pw", "0", "\x1a" + Sauce(80)}});
  ToolResult first = Export();
  // An undrawable picture makes the first export exit 1, and the page still lists that slot with
  // the undrawn note.
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.err, "muralmaker-gallery: export: 1 picture could not be drawn and is "
                       "listed without an image\n");
  EXPECT_NE(SlotSection(Page(), 2).find(kUndrawnNote), std::string::npos) << Page();

  // Nothing has changed, so the tool skips the picture it failed on before, reports it as not
  // tried again, and exits 0.
  ToolResult second = Export();
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "exported 2 slots to " + web().string() +
                            ": 0 pictures drawn, 1 unchanged, 0 missing, 1 not tried again "
                            "(could not be drawn before)\n");
  EXPECT_NE(SlotSection(Page(), 2).find(kUndrawnNote), std::string::npos) << Page();

  // Giving slot 2 drawable content makes the tool try it again: it is drawn, the note leaves the
  // page, and both slots get an image.
  WriteAll(gallery() / "2", TallPicture(2));
  ToolResult changed = Export();
  EXPECT_EQ(changed.code, 0) << changed.err;
  EXPECT_EQ(changed.out,
            "exported 2 slots to " + web().string() + ": 1 picture drawn, 1 unchanged, 0 missing\n");
  EXPECT_EQ(Page().find(kUndrawnNote), std::string::npos);
  EXPECT_EQ(ImageSources(Page()).size(), 2u);
}

}  // namespace
}  // namespace mm::test
