/*
 * Tests how an upload is described, stored beside its picture and read back. DescribeUpload builds
 * an UploaderRecord from the picture bytes, the uploader's name, the protocol and a clock reading,
 * and takes author and group from the picture's SAUCE fields. FormatUploaderRecord turns the
 * record into CR LF ended text, and ParseUploaderRecord turns it back. A stored record is believed
 * only when its picture fingerprint matches the bytes asked about. The gallery tool's show, list,
 * add and remove commands are run through RunGalleryTool, and their output is searched for the
 * uploader lines.
 */
#include "mural/uploader_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "mural/admin/gallery_tool.h"
#include "platform/system/door_error.h"
#include "support/gallery_builder.h"
#include "support/sauce_record.h"
#include "support/test_door.h"

namespace mm {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(UploaderRecordTest, WhatIsWrittenReadsBackAndNoValueBreaksItsLine) {
  // The title holds a CR LF pair in its middle, and the uploader name below holds a newline, so
  // formatting must keep each value on its own record line.
  std::string picture = test::SignedPicture("\x1b[1;31mart\r\n", "Sun\x0d\x0aset", "Ada", "Fuel");
  UploaderRecord written =
      DescribeUpload(picture, "J\xd4rg\nM\x81ller", "ZMODEM", {2026, 12, 1, 21, 4, 9});
  // The size counts the whole picture, SAUCE record included, and author and group come from that
  // record, not from the arguments.
  EXPECT_EQ(written.size, picture.size());
  EXPECT_EQ(written.author, "Ada");
  EXPECT_EQ(written.group, "Fuel");
  std::string text = FormatUploaderRecord(written);
  EXPECT_THAT(text, HasSubstr("Uploader: J\xd4rg M\x81ller\r\n"));
  // "Sun", CR, LF, "set" comes out as "Sun  set": CR and LF each become one space, so the line
  // ends of the record stay the only ones.
  EXPECT_THAT(text, HasSubstr("Title: Sun  set\r\n"));

  auto read = ParseUploaderRecord(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->uploader, "J\xd4rg M\x81ller");
  // UploadDate shows whole minutes only, but the seconds survive the round trip, as the next check
  // shows.
  EXPECT_EQ(UploadDate(read->when), "2026-12-01 21:04");
  EXPECT_EQ(read->when.second, 9);
  EXPECT_EQ(read->size, picture.size());
  EXPECT_EQ(read->protocol, "ZMODEM");
  // The picture field holds the fingerprint of the bytes, which is what later reads compare
  // against.
  EXPECT_EQ(read->picture, PictureFingerprint(picture));
}

TEST(UploaderRecordTest, TextThatNamesNoPictureIsNoRecord) {
  // The empty text, text with no fields, a record with uploader and date but no Picture line, and
  // an empty Picture value all parse to nothing: a record must name a picture.
  for (std::string_view text : {"", "garbage", "Uploader: Ada\r\nDate: 2026-12-01 21:00:00\r\n",
                                "Picture:\r\n"}) {
    EXPECT_FALSE(ParseUploaderRecord(text)) << text;
  }
}

TEST(UploaderRecordTest, ARecordOfAnotherPictureIsNotBelieved) {
  test::TestDoor t;
  {
    // The block ends the exclusive lock before any read.
    GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
    WriteUploaderRecord(t.dir.path(), 3, DescribeUpload("old", "Ada", "XMODEM", {}), lock);
  }
  // The read is for slot 3 with the bytes "old": it succeeds only for the same slot and the same
  // bytes, while ReadAnyUploaderRecord ignores the picture.
  EXPECT_TRUE(ReadUploaderRecord(t.dir.path(), 3, "old"));
  EXPECT_FALSE(ReadUploaderRecord(t.dir.path(), 3, "new"));
  EXPECT_TRUE(ReadAnyUploaderRecord(t.dir.path(), 3));
  EXPECT_FALSE(ReadUploaderRecord(t.dir.path(), 4, "old"));
}

TEST(UploaderRecordTest, ALinkPlantedAsTheFolderIsRefusedAndNothingIsWrittenThrough) {
  test::TestDoor t;
  test::TempDir elsewhere;
  // A symbolic link is put where the UPLOADERS folder would be, pointing into another temporary
  // folder.
  ASSERT_EQ(::symlink(elsewhere.path().c_str(), (t.dir.path() / "UPLOADERS").c_str()), 0);
  GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
  EXPECT_THROW(WriteUploaderRecord(t.dir.path(), 1, DescribeUpload("x", "Ada", "ZMODEM", {}), lock),
               DoorError);
  // The write must throw without following the link, and the other folder must stay empty.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

class UploaderToolTest : public ::testing::Test {
 protected:
  void SetUp() override { test::BuildGallery(t.dir.path(), test::GallerySpec{"", 3, {}}); }
  std::string Run(std::vector<std::string> args, int expectedCode = 0) {
    std::ostringstream out, err;
    ToolContext context{t.door, out, err, [] { return std::string("pw"); }};
    // The exit code is checked with the error stream attached, and both streams are returned
    // joined so a test can search either one.
    EXPECT_EQ(RunGalleryTool(args, context, GalleryCommands()), expectedCode) << err.str();
    return out.str() + err.str();
  }
  void Upload(int slot, const std::string& picture, const std::string& by) {
    // The picture is written as the slot's numbered file, then its record under an exclusive lock,
    // the same order an upload takes.
    test::WriteAll(t.dir.path() / std::to_string(slot), picture);
    GalleryLock lock(t.dir.path(), GalleryLock::kExclusive);
    WriteUploaderRecord(t.dir.path(), slot, DescribeUpload(picture, by, "YMODEM", {2026, 12, 2, 8, 30, 0}),
                        lock);
  }
  test::TestDoor t;
};

TEST_F(UploaderToolTest, ShowTellsTheWholeSlotAndListTheUploader) {
  Upload(2, test::SignedPicture("art\r\n", "Dawn", "Ada", "Fuel"), "Ada Lovelace");
  std::string shown = Run({"show", "2"});
  // Each label is padded so its value starts in the fifteenth column.
  for (std::string line : {"Slot:         2\n", "Menu name:    Art 2\n", "Votes:        2 votes\n",
                           "Password:     set (stored as typed, by an older door)\n",
                           "SAUCE title:  Dawn\n", "SAUCE author: Ada\n", "SAUCE group:  Fuel\n",
                           "Uploaded by:  Ada Lovelace\n", "Uploaded on:  2026-12-02 08:30\n",
                           "Protocol:     YMODEM\n"}) {
    EXPECT_THAT(shown, HasSubstr(line));
  }
  EXPECT_THAT(Run({"list"}), HasSubstr("uploaded by Ada Lovelace 2026-12-02 08:30"));
  // Slot 1's record names another picture; slot 4 is none.
  EXPECT_THAT(Run({"show", "1"}),
              HasSubstr("Uploaded by:  not known: the uploader record names another picture\n"));
  // Asking for a slot past the end returns exit code 1.
  EXPECT_THAT(Run({"show", "4"}, 1), HasSubstr("no slot 4 (the gallery has 3 records)"));
}

TEST_F(UploaderToolTest, AddWritesTheSysopsRecordAndRemoveMovesRecordsWithTheirPictures) {
  auto art = t.dir.path() / "mine.ans";
  test::WriteAll(art, test::SignedPicture("mine\r\n", "Mine", "Sam", "Board"));
  t.door.state.SysopName = "Sysop Sam";
  // The added picture goes after the three built records, as slot 4, with the sysop's name as its
  // uploader.
  EXPECT_THAT(Run({"add", art.string(), "Mine"}), HasSubstr("added as slot 4"));
  Upload(3, "third picture\r\n", "Grace Hopper");
  EXPECT_THAT(Run({"show", "4"}), HasSubstr("Uploaded by:  Sysop Sam\n"));

  // Removing slot 2 moves each later slot down one, record with picture: slot 3's uploader shows
  // at 2, slot 4's at 3, and the record file for 4 is gone.
  Run({"remove", "2"});
  EXPECT_THAT(Run({"show", "2"}), HasSubstr("Uploaded by:  Grace Hopper\n"));
  std::string slot3 = Run({"show", "3"});
  EXPECT_THAT(slot3, HasSubstr("Uploaded by:  Sysop Sam\n"));
  EXPECT_THAT(slot3, HasSubstr("Protocol:     added by the sysop\n"));
  EXPECT_FALSE(std::filesystem::exists(t.dir.path() / "UPLOADERS" / "4"));
  EXPECT_THAT(Run({"list"}), Not(HasSubstr("Art 2")));
}

}  // namespace
}  // namespace mm
