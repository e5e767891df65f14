// The page itself: its title, where its links point, the download of each original.
#include "export/gallery_page.h"

#include <gtest/gtest.h>

#include <regex>

namespace mm {
namespace {

// Slot 1 has an image with its size; slot 2 has none, and its width and height are left at their
// defaults. Both have an original to download.
std::vector<PageSlot> TwoSlots() {
  PageSlot drawn;
  drawn.slot = 1;
  drawn.name = "Burps";
  drawn.votes = 2;
  drawn.image = "p-1.png";
  drawn.width = 640;
  drawn.height = 400;
  drawn.original = "a-1.ans";
  drawn.originalBytes = 1234;
  PageSlot undrawn;
  undrawn.slot = 2;
  undrawn.name = "Odd";
  undrawn.original = "a-2.ans";
  undrawn.originalBytes = 1;
  return {drawn, undrawn};
}

// Every href and src of a page.
std::vector<std::string> Targets(const std::string& page) {
  std::vector<std::string> targets;
  // The capture stops at the first double quote, so targets come back still escaped, as in "&amp;"
  // below.
  std::regex target("(?:href|src)=\"([^\"]*)\"");
  for (std::sregex_iterator it(page.begin(), page.end(), target), end; it != end; ++it) {
    targets.push_back((*it)[1]);
  }
  return targets;
}

// <, >, ' and & become entities while non-ASCII text passes through, and no raw <script> may
// appear anywhere. Called with only the slots, the page uses the default title.
TEST(GalleryPageTest, TheTitleIsEscapedInTheHeadAndTheHeading) {
  std::string page = GalleryPage(TwoSlots(), {"Böard <script>alert('x')</script> & Co", ""});
  std::string escaped = "Böard &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; Co";
  EXPECT_NE(page.find("<title>" + escaped + "</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<h1>" + escaped + "</h1>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(GalleryPage(TwoSlots()).find("<title>MURALMAKER gallery</title>"),
            std::string::npos);
}

// The drawn picture links to its full-size image and gives its width and height. The download
// attribute renames the original to mural-<slot>.ans, and the size uses the singular "byte" for 1.
TEST(GalleryPageTest, EachPictureOpensFullSizeAndOffersItsOriginal) {
  std::string page = GalleryPage(TwoSlots());
  EXPECT_NE(page.find("<a class=\"full\" href=\"p-1.png\"><img src=\"p-1.png\" width=\"640\" "
                      "height=\"400\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<a href=\"a-1.ans\" download=\"mural-1.ans\">Download the original</a> "
                      "(1234 bytes)"),
            std::string::npos)
      << page;
  // A picture without an image still has its original to download.
  std::size_t second = page.find("id=\"slot-2\"");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(page.find("No picture.", second), std::string::npos);
  EXPECT_NE(page.find("href=\"a-2.ans\" download=\"mural-2.ans\">Download the original</a> "
                      "(1 byte)",
                      second),
            std::string::npos);
}

// Four file targets are expected: the link and the img src of slot 1, and the two originals. Each
// is prefixed with the base, whose & is escaped as &amp;.
TEST(GalleryPageTest, WithABaseUrlEveryFileLinkIsAbsolute) {
  std::string base = "https://art.example.org/m&m/";
  std::string page = GalleryPage(TwoSlots(), {"Art", base});
  std::vector<std::string> files, fragments;
  for (const auto& target : Targets(page)) {
    (target.starts_with("#") ? fragments : files).push_back(target);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"https://art.example.org/m&amp;m/p-1.png",
                                             "https://art.example.org/m&amp;m/p-1.png",
                                             "https://art.example.org/m&amp;m/a-1.ans",
                                             "https://art.example.org/m&amp;m/a-2.ans"}));
  // The ranking stays a link within the page.
  EXPECT_EQ(fragments, std::vector<std::string>{"#slot-1"});
}

}  // namespace
}  // namespace mm

namespace mm {
namespace {

TEST(GalleryPageTest, TheUploaderAndDateAreToldEscapedAndOnlyWhereKnown) {
  auto slots = TwoSlots();
  // The CP437 byte must come out as UTF-8 ü, and the HTML specials must come out as entities.
  slots[0].uploader = "<b>Ada</b> & \x81";  // CP437 ü
  slots[0].uploaded = "2026-12-01 21:04";
  std::string page = GalleryPage(slots);
  EXPECT_NE(page.find("<p class=\"meta note\">Uploaded by &lt;b&gt;Ada&lt;/b&gt; &amp; ü on "
                      "2026-12-01 21:04.</p>"),
            std::string::npos)
      << page;
  // Slot 2 has no uploader, so nothing from its anchor onward may say "Uploaded by".
  EXPECT_EQ(page.find("Uploaded by", page.find("id=\"slot-2\"")), std::string::npos);
}

}  // namespace
}  // namespace mm
