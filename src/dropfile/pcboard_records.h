#pragma once
// The PCBoard record files shared by the PCBOARD.SYS and USERS.SYS kinds: the PCBOARD.SYS
// record, the caller's record of the users file, and PCBOARD.DAT that names that file.
#include <cstdint>
#include <string>

#include "call/door.h"
#include "dropfile/record_image.h"

namespace mm {

inline constexpr std::size_t kPcboardSysLength = 128;
inline constexpr std::size_t kUsersRecordLength = 400;

// Which fields a kind takes from PCBOARD.SYS and the users file; USERS.SYS gives the rest.
enum class PcboardKind { kPcboardSys, kUsersSys };

// The connect speed and line speed; an empty connect speed ends the program at once.
void TakeSpeedsOrEnd(DoorState& state, const RecordImage& pcboardSys);
void FillFromPcboardSys(DoorState& state, const RecordImage& pcboardSys, PcboardKind kind);
void PutIntoPcboardSys(const DoorState& state, RecordImage& pcboardSys, PcboardKind kind);

// Reads the caller's record (UserRecordNumber) of the users file named by UsersFilePath
// into the door's memory and fills the fields of the kind.
void ReadUsersFileRecord(Door& door, PcboardKind kind, int16_t location);
// The users-file record with the door's fields put in. Fails at `location` when the
// security level or the page length does not fit the record's single byte.
RecordImage ComposeUsersFileRecord(const Door& door, int16_t location);

}  // namespace mm
