// "muralmaker-gallery export": the web gallery made from real art, checked as files and in a
// real browser (headless Chromium).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "e2e/e2e_fixtures.h"
#include "e2e/png_pixels.h"
#include "support/build_paths.h"
#include "support/gallery_builder.h"
#include "support/gallery_tool_run.h"
#include "support/temp_dir.h"

namespace mm::test {
namespace {

// ChromiumShowsEveryImage fails when this binary is absent, while the phone-width test skips
// instead.
constexpr const char* kChromium = "/usr/bin/chromium";

std::string Art(const std::string& name) {
  return ReadAll(std::filesystem::path(SourceDir()) / "tests/fixtures/art" / name);
}

// Frames drawn over each other with bare cursor moves; the last one is three lines.
std::string Animation() {
  // The screen is cleared between frames, so only the last frame's three lines should count: Slots
  // expects a height of 3 × 16 = 48 pixels.
  std::string bytes = "\x1b[2J\x1b[1;31mFIRST FRAME\r\n\x1b[A\x1b[C\x1b[C";
  bytes += "\x1b[2J\x1b[1;32mLAST FRAME\r\n\x1b[0;44m  blue  \r\n\x1b[1;33;41m end \x1b[0m";
  return bytes;
}

// width and height are in pixels. A height of 0 leaves the height unchecked, and an empty picture
// means the slot gets no file.
struct ExportSlot {
  std::string name, votes, picture;  // no picture file when empty
  int width, height;                 // the PNG's expected size
};

// Widths are columns × 8 pixels and heights are lines × 16, as the 132-column test confirms: 640
// is 80 columns, 720 is 90, and 59 lines give 944. Slot numbers are positions plus one, so
// "Missing" is slot 7.
std::vector<ExportSlot> Slots() {
  return {
      {"Burps", "2", Art("bs-alove.ans"), 640, 59 * 16},
      {"<b>Hi</b>&co", "5", Art("bs-ansilove.ans"), 640, 23 * 16},
      {"No Sauce", "0", Art("cl-al02.ans"), 640, 0},
      {"Cleaner", "1", Art("cl-al05.ans"), 640, 25 * 16},
      {"Nail", "3", Art("n-silove.ans"), 720, 34 * 16},
      {"Anim", "0", Animation(), 640, 3 * 16},
      {"Missing", "4", "", 0, 0},
  };
}

// Returns 0 when stat fails. An unchanged inode shows a file was not replaced by a new one, which
// is how "not drawn again" and "not written again" are told apart from a rewrite.
ino_t Inode(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The img sources of a page, in order.
std::vector<std::string> ImageSources(const std::string& page) {
  std::vector<std::string> sources;
  // Captures the src value of each img tag, up to the closing quote, in page order; the full-size
  // links and originals are not included.
  std::regex image("<img src=\"([^\"]+)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), image), end; it != end; ++it) {
    sources.push_back((*it)[1]);
  }
  return sources;
}

// Runs headless Chromium with a throwaway profile as its data folder, working folder and HOME,
// appends the test's arguments, waits up to two minutes, and returns the exit code, stdout and
// stderr.
ToolResult Chromium(const std::filesystem::path& profile, std::vector<std::string> args) {
  DoorProcessOptions options;
  options.program = kChromium;
  options.args = {"--headless",
                  "--no-sandbox",
                  "--disable-gpu",
                  "--disable-quic",
                  "--no-first-run",
                  "--disable-background-networking",
                  "--disable-component-update",
                  "--disable-sync",
                  "--hide-scrollbars",
                  "--user-data-dir=" + profile.string()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.cwd = profile;
  options.env = {{"HOME", profile.string()}};
  DoorProcess browser(options);
  browser.HangUp();
  ToolResult result;
  result.code = browser.WaitExit(120000);
  result.out = browser.Output();
  result.err = browser.StderrText();
  return result;
}

// The export's copies of the original pictures, by name.
std::map<std::string, std::string> Originals(const std::filesystem::path& web) {
  // Collects only files named a-*.ans in the export folder, keyed by file name, with their bytes.
  std::map<std::string, std::string> originals;
  for (const auto& entry : std::filesystem::directory_iterator(web)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("a-") && name.ends_with(".ans")) originals[name] = ReadAll(entry.path());
  }
  return originals;
}

// Every file a page links to or shows (its href and src values, not the links within it).
std::set<std::string> FileTargets(const std::string& page) {
  std::set<std::string> targets;
  // The first character must not be '#', which leaves out in-page anchors and empty values; the
  // set removes duplicates.
  std::regex target("(?:href|src)=\"([^#\"][^\"]*)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), target), end; it != end; ++it) {
    targets.insert((*it)[1]);
  }
  return targets;
}

// The groups of every match of `pattern` in `text`.
std::vector<std::vector<std::string>> Matches(const std::string& text, const std::string& pattern) {
  std::vector<std::vector<std::string>> found;
  std::regex expression(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), expression), end; it != end; ++it) {
    // Each entry holds the whole match at index 0, then the groups from index 1.
    found.emplace_back(it->begin(), it->end());
  }
  return found;
}

class GalleryExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(gallery());
    std::vector<GallerySlot> slots;
    // Every slot gets the password "pw"; a slot with an empty picture is written with no picture
    // file.
    for (const auto& slot : Slots()) slots.push_back({slot.name, "pw", slot.votes, slot.picture});
    WriteGallery(gallery(), slots);
  }
  std::filesystem::path gallery() const { return dir_ / "gallery"; }
  std::filesystem::path web() const { return dir_ / "web"; }

  TempDir dir_;
};

TEST_F(GalleryExportTest, PageAndPicturesThenOnlyTheChangedPictureAgain) {
  ToolResult first = RunGalleryTool(gallery(), {"export", web().string()});
  ASSERT_EQ(first.code, 0) << first.err;
  // Seven slots: the six with pictures are drawn, and "Missing" is counted as missing.
  EXPECT_EQ(first.out, "exported 7 slots to " + web().string() +
                           ": 6 pictures drawn, 0 unchanged, 1 missing\n");
  std::string page = ReadAll(web() / "index.html");
  // The page must be pure HTML with no script, and "<b>Hi</b>&co" must appear escaped, never as
  // live markup.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("name=\"viewport\""), std::string::npos);
  EXPECT_NE(page.find("#2 &lt;b&gt;Hi&lt;/b&gt;&amp;co</h3>"), std::string::npos);
  EXPECT_EQ(page.find("<b>Hi"), std::string::npos);
  EXPECT_NE(page.find("&ldquo;ansilove&rdquo; by burps / fuel"), std::string::npos);
  EXPECT_NE(page.find("&ldquo;Ansilove - September 207&rdquo; by Cleaner / Fuel"),
            std::string::npos);
  EXPECT_NE(page.find("&ldquo;ansilove&rdquo; by nail / blocktronics"), std::string::npos);
  // The ranking, most votes first, before the slots.
  std::size_t ranking = page.find("<ol class=\"ranking\">");
  ASSERT_NE(ranking, std::string::npos);
  std::string ranked = page.substr(ranking, page.find("</ol>", ranking) - ranking);
  // Most votes first: #2 has 5, #7 has 4, #5 has 3, #1 has 2, #4 has 1. Slots #3 and #6 have 0
  // votes and are not checked.
  std::vector<std::string> order = {"#2 ", "#7 ", "#5 ", "#1 ", "#4 "};
  std::size_t at = 0;
  for (const auto& entry : order) {
    std::size_t found = ranked.find(entry, at);
    EXPECT_NE(found, std::string::npos) << entry << " out of order in " << ranked;
    // When an entry is missing, the search position stays put, so the entries after it are still
    // checked.
    at = found == std::string::npos ? at : found;
  }
  // Every slot in order; the missing picture listed without an image.
  auto slots = Slots();
  auto sources = ImageSources(page);
  // Six images, one for each slot that has a picture; "Missing" has none.
  ASSERT_EQ(sources.size(), 6u);
  std::size_t previous = 0, image = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string head = "<section class=\"slot\" id=\"slot-" + std::to_string(i + 1) + "\">";
    std::size_t section = page.find(head);
    ASSERT_NE(section, std::string::npos) << head;
    EXPECT_GT(section, previous);
    previous = section;
    std::string body = page.substr(section, page.find("</section>", section) - section);
    // One vote takes the singular: Cleaner must show "1 vote<" and Burps "2 votes<". The "<" pins
    // where the number ends.
    EXPECT_NE(body.find(slots[i].votes + (slots[i].votes == "1" ? " vote<" : " votes<")),
              std::string::npos)
        << body;
    if (slots[i].picture.empty()) {
      EXPECT_NE(body.find("No picture."), std::string::npos);
      EXPECT_EQ(body.find("<img"), std::string::npos);
      continue;
    }
    // image advances only for slots with pictures, which matches ImageSources returning the img
    // tags in slot order.
    Pixels png = ReadPng(web() / sources[image++]);
    EXPECT_EQ(png.width, slots[i].width) << slots[i].name;
    if (slots[i].height > 0) {
      EXPECT_EQ(png.height, slots[i].height) << slots[i].name;
    }
    // More than two distinct colour values, so the PNG is not blank or just two tones.
    EXPECT_GT(std::set<unsigned>(png.rgb.begin(), png.rgb.end()).size(), 2u) << slots[i].name;
  }

  // A picture replaced: only it is drawn again; the others keep their files.
  std::map<std::string, ino_t> inodes;
  for (const auto& source : sources) inodes[source] = Inode(web() / source);
  // Gallery file "4" is slot 4's picture, Cleaner's. Its bytes change, so only its image must be
  // drawn again.
  WriteAll(gallery() / "4", Animation() + "\r\nchanged");
  ToolResult second = RunGalleryTool(gallery(), {"export", web().string()});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "exported 7 slots to " + web().string() +
                            ": 1 picture drawn, 5 unchanged, 1 missing\n");
  auto again = ImageSources(ReadAll(web() / "index.html"));
  ASSERT_EQ(again.size(), 6u);
  for (std::size_t i = 0; i < again.size(); ++i) {
    // Index 3 is slot 4's image. It gets a new name and its old file is gone. Every other image
    // keeps both its name and its inode.
    if (i == 3) {
      EXPECT_NE(again[i], sources[i]);
      EXPECT_FALSE(std::filesystem::exists(web() / sources[i])) << "old image left";
    } else {
      EXPECT_EQ(again[i], sources[i]);
      EXPECT_EQ(Inode(web() / again[i]), inodes[sources[i]]) << again[i] << " drawn again";
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(web())) {
    // No temporary file is left in the export folder after a run.
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
  }
}

TEST_F(GalleryExportTest, TheWidthTheSauceRecordGivesIsHonoured) {
  // A real record with its width changed to 132 columns, after a line that long.
  std::string art = Art("bs-ansilove.ans");
  // The record is the file's last 128 bytes. Bytes 96 and 97, set to 132 and 0, read as 132 + 0 ×
  // 256 = 132 columns.
  std::string record = art.substr(art.size() - 128);
  record[96] = static_cast<char>(132);
  record[97] = 0;
  WriteGallery(gallery(), {{"Wide", "pw", "0", std::string(132, 'W') + "\r\n\x1a" + record}});
  ToolResult exported = RunGalleryTool(gallery(), {"export", web().string()});
  ASSERT_EQ(exported.code, 0) << exported.err;
  auto sources = ImageSources(ReadAll(web() / "index.html"));
  ASSERT_EQ(sources.size(), 1u);
  Pixels png = ReadPng(web() / sources[0]);
  // 132 columns × 8 = 1056 pixels wide, and 1 line × 16 = 16 pixels high.
  EXPECT_EQ(png.width, 132 * 8);
  EXPECT_EQ(png.height, 16);
}

TEST_F(GalleryExportTest, APictureTheRendererRefusesCostsOnlyItsImage) {
  // Its end-of-file mark first: nothing to draw. (A canvas two thousand million lines high
  // is cut to what may be drawn: see tool_output_safety_test.)
  WriteAll(gallery() / "3", "\x1a");
  ToolResult exported = RunGalleryTool(gallery(), {"export", web().string()});
  // The export exits with 1, but it still writes the page, with five images and slot 3 marked as
  // not drawn.
  EXPECT_EQ(exported.code, 1);
  EXPECT_EQ(exported.err, "muralmaker-gallery: export: 1 picture could not be drawn and is "
                          "listed without an image\n");
  std::string page = ReadAll(web() / "index.html");
  EXPECT_EQ(ImageSources(page).size(), 5u);
  std::size_t slot = page.find("id=\"slot-3\"");
  ASSERT_NE(slot, std::string::npos);
  EXPECT_NE(page.find("This picture could not be drawn.", slot), std::string::npos);
  // The message must fall inside slot 3's section, before slot 4 begins.
  EXPECT_LT(page.find("This picture could not be drawn.", slot), page.find("id=\"slot-4\""));
}

TEST_F(GalleryExportTest, ChromiumShowsEveryImage) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "chromium missing: run scripts/install-deps";
  ToolResult exported = RunGalleryTool(gallery(), {"export", web().string()});
  ASSERT_EQ(exported.code, 0) << exported.err;
  auto sources = ImageSources(ReadAll(web() / "index.html"));
  ASSERT_EQ(sources.size(), 6u);

  // A page of the test's own, beside the gallery's, loads each image and writes what the
  // browser made of it into the document.
  std::string check =
      "<!DOCTYPE html><html><body><pre id=\"result\">waiting</pre><script>\n"
      "const sources = [";
  // Each image name goes into a JavaScript array in double quotes; the names come from
  // ImageSources, whose pattern stops at a quote.
  for (const auto& source : sources) check += "\"" + source + "\",";
  check +=
      "];\nlet lines = [], left = sources.length;\n"
      "for (const source of sources) {\n"
      "  const image = new Image();\n"
      "  const done = () => { lines.push(source + ' ' + image.naturalWidth + 'x' +\n"
      "      image.naturalHeight); if (--left === 0) document.getElementById('result')\n"
      "      .textContent = 'loaded\\n' + lines.sort().join('\\n'); };\n"
      "  image.onload = done; image.onerror = done; image.src = source;\n"
      "}\n</script></body></html>\n";
  WriteAll(web() / "check.html", check);
  TempDir profile;
  // The virtual time budget lets the image loads finish before --dump-dom prints the final DOM to
  // stdout, which carries the result text.
  ToolResult dom = Chromium(profile.path(), {"--virtual-time-budget=20000", "--dump-dom",
                                             "file://" + (web() / "check.html").string()});
  ASSERT_EQ(dom.code, 0) << dom.err;
  ASSERT_NE(dom.out.find("loaded\n"), std::string::npos) << dom.out;
  for (const auto& source : sources) {
    // Each image must report a width and height above zero. An image that fails reaches done
    // through onerror and reports 0x0, which fails here.
    std::regex decoded(source + " ([0-9]+)x([0-9]+)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(dom.out, match, decoded)) << source << "\n" << dom.out;
    EXPECT_GT(std::stoi(match[1]), 0) << source;
    EXPECT_GT(std::stoi(match[2]), 0) << source;
  }

  auto shot = dir_ / "screenshot.png";
  ToolResult screenshot =
      Chromium(profile.path(), {"--window-size=412,1600", "--screenshot=" + shot.string(),
                                "file://" + (web() / "index.html").string()});
  ASSERT_EQ(screenshot.code, 0) << screenshot.err;
  Pixels pixels = ReadPng(shot);
  // A width of 412 shows the screenshot PNG was written and could be read.
  ASSERT_EQ(pixels.width, 412) << "screenshot not readable";
  std::set<unsigned> colours(pixels.rgb.begin(), pixels.rgb.end());
  // More than 16 colours, so the drawn pictures actually show in the screenshot.
  EXPECT_GT(colours.size(), 16u) << "the page looks blank";
}

TEST_F(GalleryExportTest, TitleBaseUrlAndEveryOriginalToDownload) {
  // A door configuration as a board writes it: its second line is the board's name.
  WriteAll(dir_ / "MURAL.CFG", "C:\\BBS\\DOOR.SYS\r\nThe Night <Owl> BBS\r\nJo\r\nSysop\r\n");
  ToolResult first = RunGalleryTool(
      gallery(), {"export", web().string(), "--config", (dir_ / "MURAL.CFG").string()});
  ASSERT_EQ(first.code, 0) << first.err;
  std::string page = ReadAll(web() / "index.html");
  EXPECT_NE(page.find("<title>The Night &lt;Owl&gt; BBS</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>The Night &lt;Owl&gt; BBS</h1>"), std::string::npos);

  // Each picture as uploaded, byte for byte, linked from its own slot.
  auto originals = Originals(web());
  auto slots = Slots();
  ASSERT_EQ(originals.size(), 6u);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].picture.empty()) continue;
    std::string number = std::to_string(i + 1);
    std::size_t section = page.find("id=\"slot-" + number + "\"");
    std::string body = page.substr(section, page.find("</section>", section) - section);
    std::smatch link;
    ASSERT_TRUE(std::regex_search(body, link,
                                  std::regex("<a href=\"(a-[0-9a-f]+\\.ans)\" download=\"mural-" +
                                             number + "\\.ans\">Download the original</a>")))
        << body;
    // Each slot's download link must name an existing original whose bytes equal the uploaded
    // picture, and the slot shows its byte count.
    ASSERT_TRUE(originals.count(link[1])) << link[1];
    EXPECT_EQ(originals[link[1]], slots[i].picture) << slots[i].name;
    EXPECT_NE(body.find("(" + std::to_string(slots[i].picture.size()) + " bytes)"),
              std::string::npos);
  }
  // Every href and src target on the page is a regular file in the export folder.
  for (const auto& target : FileTargets(page)) {
    EXPECT_TRUE(std::filesystem::is_regular_file(web() / target)) << target;
  }

  // The next run writes no original again, whatever was planted at their names: a link to a
  // file elsewhere is replaced, never written through.
  std::string victim = (dir_ / "victim").string();
  WriteAll(victim, "keep me");
  // Picks an original that is not Cleaner's, so its name still holds after the second run. The
  // symlink planted there points at victim.
  auto kept = std::find_if(originals.begin(), originals.end(),
                           [&](const auto& each) { return each.second != slots[3].picture; });
  auto planted = web() / kept->first;
  std::filesystem::remove(planted);
  std::filesystem::create_symlink(victim, planted);
  std::map<std::string, ino_t> inodes;
  for (const auto& [name, bytes] : originals) inodes[name] = Inode(web() / name);
  WriteAll(gallery() / "4", Animation() + "\r\nchanged");
  // The title and base URL now come from the options instead of a configuration.
  ToolResult second = RunGalleryTool(gallery(), {"export", web().string(), "--title",
                                                 "Böard", "--base-url",
                                                 "https://art.example.org/mural"});
  ASSERT_EQ(second.code, 0) << second.err;
  // The victim is untouched, the planted name is a plain file again, and it holds the original's
  // bytes.
  EXPECT_EQ(ReadAll(victim), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(planted));
  auto again = Originals(web());
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[kept->first], kept->second);
  for (const auto& [name, bytes] : originals) {
    // The planted file was replaced, so its inode is not compared. Cleaner's old original must be
    // gone, and every other original keeps its inode.
    if (web() / name == planted) continue;
    if (bytes == slots[3].picture) {
      EXPECT_FALSE(again.count(name)) << "the replaced picture's original is left";
    } else {
      EXPECT_EQ(Inode(web() / name), inodes[name]) << name << " written again";
    }
  }
  page = ReadAll(web() / "index.html");
  EXPECT_NE(page.find("<title>Böard</title>"), std::string::npos);
  auto targets = FileTargets(page);
  ASSERT_FALSE(targets.empty());
  for (const auto& target : targets) {
    ASSERT_TRUE(target.starts_with("https://art.example.org/mural/")) << target;
    EXPECT_TRUE(std::filesystem::is_regular_file(web() / target.substr(30))) << target;
  }
}

TEST_F(GalleryExportTest, ABadBaseUrlOrTitleIsRefusedBeforeAnythingIsWritten) {
  // Each option must be refused with exit code 1 and its own message, before the export folder is
  // even created.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--base-url", "javascript:alert(1)"},
       "--base-url \"javascript:alert(1)\" is not an http:// or https:// address with a host "
       "(and without ?, #, blanks or quotes)"},
      {{"--title", "\x1b[2J"},
       "--title must be UTF-8 text, not empty, without control characters"},
      {{"--config", (dir_ / "NONE.CFG").string()},
       (dir_ / "NONE.CFG").string() + ": File not found (error 53)"},
  };
  for (const auto& [options, message] : cases) {
    std::vector<std::string> args = {"export", web().string()};
    args.insert(args.end(), options.begin(), options.end());
    ToolResult refused = RunGalleryTool(gallery(), args);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "muralmaker-gallery: export: " + message + "\n");
    EXPECT_FALSE(std::filesystem::exists(web()));
  }
}

// The page as a phone's browser shows it: a page of the test's own holds it in a frame
// 390 pixels wide, scrolls to every image so it loads, follows every link and measures the
// page's width.
TEST_F(GalleryExportTest, AtAPhonesWidthEveryImageDecodesAndEveryLinkResolves) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "no " << kChromium;
  ToolResult exported = RunGalleryTool(gallery(), {"export", web().string()});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // The frame is 390 pixels wide. Each image is scrolled into view and awaited; "taps" means its
  // parent link points at its own source. Files are fetched to get their sizes, with -1 on error.
  // Anchors are looked up in the frame's document, and the scroll width is compared with the
  // client width.
  WriteAll(dir_ / "phone.html", R"(<!DOCTYPE html><html><body style="margin:0">
<pre id="result">waiting</pre>
<iframe id="page" src="web/index.html" style="width:390px;height:800px;border:0"></iframe>
<script>
const lines = [];
function size(href) {
  return new Promise(done => {
    const get = new XMLHttpRequest();
    get.open('GET', href);
    get.responseType = 'arraybuffer';
    get.onload = () => done(get.response ? get.response.byteLength : -1);
    get.onerror = () => done(-1);
    get.send();
  });
}
document.getElementById('page').onload = async () => {
  const doc = document.getElementById('page').contentDocument;
  for (const image of doc.images) {
    image.scrollIntoView();
    if (!image.complete) await new Promise(done => { image.onload = image.onerror = done; });
    const tap = image.parentElement.tagName === 'A' ? image.parentElement.href : 'none';
    lines.push('image ' + image.naturalWidth + ' ' + (tap === image.src ? 'taps' : 'stays'));
  }
  for (const link of doc.links) {
    const within = link.getAttribute('href').startsWith('#');
    lines.push(within ? 'anchor ' + (doc.getElementById(link.hash.slice(1)) ? 'found' : 'lost')
                      : 'file ' + link.getAttribute('href') + ' ' + await size(link.href));
  }
  lines.push('scroll ' + doc.documentElement.scrollWidth + ' ' + doc.documentElement.clientWidth);
  document.getElementById('result').textContent = 'checked\n' + lines.join('\n') + '\n';
};
</script></body></html>
)");
  TempDir profile;
  // Allowing file access from files lets the test page read the frame's document and fetch the
  // linked files over file URLs.
  ToolResult dom = Chromium(profile.path(),
                            {"--allow-file-access-from-files", "--window-size=390,900",
                             "--virtual-time-budget=30000", "--dump-dom",
                             "file://" + (dir_ / "phone.html").string()});
  ASSERT_EQ(dom.code, 0) << dom.err;
  ASSERT_NE(dom.out.find("checked\n"), std::string::npos) << dom.out;
  // The report is cut from "checked" up to the end of the pre element, so nothing else in the DOM
  // can match below.
  std::string report = dom.out.substr(dom.out.find("checked\n"));
  report = report.substr(0, report.find("</pre>"));

  auto images = Matches(report, "image (\\d+) (\\w+)");
  EXPECT_EQ(images.size(), 6u) << report;
  for (const auto& image : images) {
    EXPECT_GT(std::stoi(image[1]), 0) << "an image did not decode:\n" << report;
    EXPECT_EQ(image[2], "taps") << "an image does not open full size:\n" << report;
  }
  // A full-size image and an original for each picture.
  auto files = Matches(report, "file (\\S+) (-?\\d+)");
  // 12 files: one full-size image link and one original for each of the six pictures.
  EXPECT_EQ(files.size(), 12u) << report;
  for (const auto& file : files) {
    std::error_code ec;
    auto size = std::filesystem::file_size(web() / file[1], ec);
    // A file missing on disk expects -2, a size the page never reports, so any link that fails to
    // resolve fails here.
    EXPECT_EQ(std::stoll(file[2]), ec ? -2 : static_cast<long long>(size))
        << file[1] << " does not resolve";
  }
  auto anchors = Matches(report, "anchor (\\w+)");
  // Each anchor link must point at an element that exists in the page.
  EXPECT_EQ(anchors.size(), 5u) << report;  // the ranking
  for (const auto& anchor : anchors) EXPECT_EQ(anchor[1], "found") << report;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(report, match, std::regex("scroll (\\d+) (\\d+)"))) << report;
  // No sideways scroll at 390 pixels. The client width of at least 300 shows the frame was
  // actually laid out at phone width.
  EXPECT_LE(std::stoi(match[1]), std::stoi(match[2])) << "the page scrolls sideways at 390 px";
  EXPECT_GE(std::stoi(match[2]), 300) << report;
}

}  // namespace
}  // namespace mm::test
