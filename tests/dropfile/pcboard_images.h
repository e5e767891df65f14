/*
 * Builds byte images of PCBOARD.SYS, a 400-byte users-file record, USERS.SYS and the text of
 * PCBOARD.DAT for the PCBoard tests. Each record starts as Patterned filler, and the fields the
 * tests check are then written at fixed offsets, text blank-padded and numbers little-endian. A
 * test can therefore rebuild the bytes expected after a write by taking a fresh image and setting
 * only the changed fields.
 */
#pragma once
// Realistic PCBoard records for the tests, built over a byte pattern so that every byte the
// door does not own can be seen to come back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/drop_test_files.h"

namespace mm::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Patterned(std::size_t length, uint8_t seed) {
  Bytes bytes(length);
  // Byte i is i*37 + seed modulo 256, so neighbouring bytes differ and so do images with different
  // seeds; for seed 5, byte 3 holds 116.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + seed);
  return bytes;
}
inline void SetText(Bytes& b, std::size_t offset, std::size_t width, const std::string& text) {
  // Pads with blanks to width and drops text past it; there is no bounds check, so offset + width
  // must lie within b.
  for (std::size_t i = 0; i < width; ++i) b[offset + i] = i < text.size() ? text[i] : ' ';
}
inline void SetInt16(Bytes& b, std::size_t offset, int value) {
  // Low byte first: 1205 is written as 0xB5 then 0x04.
  b[offset] = static_cast<uint8_t>(value & 0xFF);
  b[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
inline void SetInt32(Bytes& b, std::size_t offset, int32_t value) {
  // Going through uint32_t writes a negative value as its two's-complement bytes.
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>(uint32_t(value) >> (8 * i));
}
inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

inline Bytes PcboardSysImage() {
  Bytes b = Patterned(128, 5);
  SetText(b, 0, 2, "-1");  // display
  SetText(b, 2, 2, " 0");  // printer
  SetText(b, 4, 2, "-1");  // page bell
  SetText(b, 6, 2, " 0");  // alarm
  SetText(b, 8, 1, " ");   // sysop flag
  SetText(b, 9, 2, "-1");  // error correcting
  SetText(b, 11, 1, "Y");
  SetText(b, 12, 1, "U");
  SetText(b, 13, 5, "38400");
  SetText(b, 18, 5, "14400");
  // pcboard_test reads offset 23 as the caller's record number in the users file, 63 as kilobytes
  // allowed (2048 gives 2048*1024 bytes), 109 as minutes left and byte 111 as the node number.
  SetInt16(b, 23, 3);
  SetText(b, 25, 15, "JOE");
  SetText(b, 40, 12, "SECRET");
  SetInt16(b, 52, 20 * 60 + 5);
  SetInt16(b, 54, 14);
  SetText(b, 56, 5, "20:05");
  SetInt16(b, 61, 90);
  SetInt16(b, 63, 2048);
  SetText(b, 65, 1, "3");
  SetText(b, 80, 4, "ENG");
  SetText(b, 84, 25, "JOE SAMPLE");
  SetInt16(b, 109, 59);
  b[111] = 2;
  SetText(b, 125, 1, "1");
  return b;
}

inline Bytes UsersFileRecord() {
  Bytes b = Patterned(400, 9);
  SetText(b, 25, 24, "SPRINGFIELD, IL");
  SetText(b, 61, 13, "217-555-0199");
  SetText(b, 74, 13, "217-555-0134");
  SetText(b, 87, 6, "961231");
  SetText(b, 98, 1, "Y");
  SetText(b, 99, 1, "Z");
  SetText(b, 101, 6, "961230");
  // pcboard_test reads this single byte as the security level, 87 as the last date on and 185 as
  // the expiration date, both YYMMDD text.
  b[107] = 50;
  SetInt16(b, 108, 117);
  b[110] = 24;
  SetInt16(b, 111, 12);
  SetInt16(b, 113, 87);
  SetText(b, 123, 30, "Likes ANSI art");
  SetInt16(b, 183, 33);
  SetText(b, 185, 6, "971231");
  return b;
}

// USERS.SYS of a version: 258 bytes, or 285 with the alias from 1500 on.
inline Bytes UsersSysImage(int version, const std::string& aliasFlag = "1") {
  Bytes b = Patterned(version >= 1500 ? 285 : 258, 13);
  SetInt16(b, 0, version);
  // The name field runs 26 bytes from 40, but the NUL at 50 ends it right after "JOE SAMPLE"; byte
  // 39 is 0 here and is 1 after the write.
  b[39] = 0;
  SetText(b, 40, 26, "JOE SAMPLE");
  b[50] = 0;  // NUL-terminated
  SetText(b, 66, 25, "SPRINGFIELD, IL");
  SetText(b, 91, 13, "SECRET");
  SetText(b, 104, 14, "217-555-0199");
  SetText(b, 118, 14, "217-555-0134");
  SetText(b, 134, 6, "19:00");
  b[140] = 1;
  SetText(b, 141, 1, "Z");
  SetInt16(b, 145, 50);
  SetInt16(b, 147, 117);
  b[149] = 24;
  SetInt16(b, 150, 12);
  SetInt16(b, 152, 87);
  SetInt32(b, 154, 123456);
  SetText(b, 158, 31, "Likes ANSI art");
  SetInt16(b, 220, 33);
  SetInt16(b, 222, 0);
  SetInt16(b, 226, 3);
  SetInt32(b, 228, 7000000);
  SetInt32(b, 232, 900000);
  b[236] = 0;
  SetInt32(b, 250, 4321);
  SetInt32(b, 254, 77);
  // Only the 285-byte record carries the alias flag at 258 and the 26-byte alias at 259.
  if (b.size() == 285) {
    SetText(b, 258, 1, aliasFlag);
    SetText(b, 259, 26, "JoeS");
  }
  return b;
}

inline std::string PcboardDat(const std::string& usersFile, const std::string& line78) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 80; ++i) lines.push_back("setting " + std::to_string(i));
  lines[28] = usersFile;
  lines[77] = line78;
  return DosLines(lines);
}

// The users file: the caller in record 3 between two other callers.
inline std::string UsersFile() {
  // Records are 400 bytes, so the caller's record starts at byte 800.
  return AsString(Patterned(400, 1)) + AsString(Patterned(400, 2)) + AsString(UsersFileRecord());
}

}  // namespace mm::test
