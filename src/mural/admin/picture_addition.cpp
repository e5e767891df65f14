/*
 * Checks and stores a picture the sysop adds, with the rules the door applies to uploads: menu
 * names and passwords are converted to CP437 and must be text a caller could type, and the file
 * must fit the upload size limit. AddPicture writes, in order, the uploader record, the picture
 * and then the gallery record. Until the gallery record is appended, the new slot does not exist.
 */
#include "mural/admin/picture_addition.h"

#include <cstdio>

#include "mural/admin/gallery_journal.h"
#include "mural/admin/gallery_snapshot.h"
#include "mural/admin/picture_file.h"
#include "mural/admin/sysop_text.h"
#include "mural/admin/tool_failure.h"
#include "mural/gallery.h"
#include "mural/gallery_store.h"
#include "mural/uploader_record.h"
#include "platform/system/door_error.h"
#include "platform/system/text_file.h"

namespace mm {
namespace {

// The characters a caller cannot type at the door's prompts, and the quote that would split
// the record apart.
bool TypeableText(const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    // Control bytes below 0x20, DEL and the double quote are refused. Bytes from 0x80 upward are
    // CP437 characters and are allowed.
    if (byte < 0x20 || byte == 0x7f || c == '"') return false;
  }
  return true;
}

}  // namespace

PictureAddition PrepareAddition(const Door& door, const std::filesystem::path& file,
                                const std::string& menuName) {
  auto name = Cp437FromSysopText(menuName);
  // A name that cannot be converted to CP437, that is empty, or that holds a refused character
  // fails here, before the length check.
  if (!name || name->empty() || !TypeableText(*name)) {
    throw ToolFailure("menu name \"" + menuName +
                      "\" is not allowed: it must be 1 to 15 characters without quotes");
  }
  // The limit counts CP437 bytes after conversion, not the characters or bytes of the text as
  // typed.
  if (name->size() > kMenuNameLimit) {
    throw ToolFailure("menu name \"" + menuName + "\" is longer than 15 characters");
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  // A folder or a missing file sets `ec` in file_size, so it fails here before any read is tried.
  if (ec || !std::filesystem::is_regular_file(file, ec)) {
    throw ToolFailure(file.string() + ": not a readable file");
  }
  if (static_cast<int64_t>(size) > door.settings.uploadSizeLimit) {
    throw ToolFailure(file.string() + ": " + std::to_string(size) +
                      " bytes is over the upload limit of " +
                      std::to_string(door.settings.uploadSizeLimit));
  }
  // The read is capped at one byte over the limit, so a file that grew after the size check is
  // still read with a bounded size.
  auto bytes = ReadPictureBytes(file, static_cast<std::size_t>(door.settings.uploadSizeLimit) + 1);
  if (!bytes) throw ToolFailure(file.string() + ": not a readable file");
  return {*bytes, *name};
}

std::string NewPasswordText(const std::string& typed) {
  auto text = Cp437FromSysopText(typed);
  // The same typing rules as for menu names apply, with a limit of kPasswordLimit CP437 bytes.
  if (!text || text->empty() || !TypeableText(*text) || text->size() > kPasswordLimit) {
    throw ToolFailure("the password must be 1 to 12 characters");
  }
  return *text;
}

int AddPicture(Door& door, const PictureAddition& addition, const std::string& hashedPassword,
               const GalleryLock& held) {
  std::size_t records = ReadAllRecords(door.directory).size();
  if (records >= kGallerySlots) throw ToolFailure("no room left: the gallery has 80 slots");
  // The new slot comes right after the last record, so a gallery with 4 records gets slot 5.
  int slot = static_cast<int>(records) + 1;
  // The picture first: cut short here, it is a picture without a record, which the next
  // upload simply replaces.
  std::string sysop = door.state.SysopName.empty() ? "Sysop" : door.state.SysopName;
  WriteUploaderRecord(door.directory, slot,
                      DescribeUpload(addition.picture, sysop, std::string(kAddedBySysop),
                                     door.clock.Now()),
                      held);
  // The bytes go to a work file first and then take the slot's picture name.
  ReplaceFileVia(door.directory / kAddedPictureWork, PicturePath(door.directory, slot),
                 addition.picture, kLocPicture);
  // The appended record is what makes the slot exist, and the slot number comes from this append.
  return AppendEntryHeld(door, addition.menuName, hashedPassword, held);
}

}  // namespace mm
