#pragma once
// Choosing the drop-file format by name, and the reader and writer of each format.
#include <cstdint>
#include <string>

#include "call/door.h"

namespace mm {

// The format a drop-file path names by its end (upper case), or kDropNone.
int DropFileKindForPath(const std::string& dropFilePath);
// GTUSER.BBS takes its port and node from configuration lines 5 and 6, read by the
// start-up before ReadDropFile.
bool DropFileIsGtUser(const std::string& dropFilePath);

// Chooses the reader by the end of DropFilePath and runs it. Ends the program with the
// configuration error when no format matches.
void ReadDropFile(Door& door);
// Runs the writer of DropFileKind; shows the writing error when no format was read.
void WriteDropFile(Door& door);
// The existence check with "Error reading System File!!" and error 53 at `location`.
void CheckDropFile(Door& door, const std::string& dosPath, int16_t location);

void ReadPcboardSys(Door& door);
void ReadUsersSys(Door& door);
void ReadPcboardDat(Door& door);
void WritePcboardSys(Door& door);
void WriteUsersSys(Door& door);
void ReadDoorSys(Door& door);
void WriteDoorSys(Door& door);
void ReadCallInfo(Door& door);
void WriteCallInfo(Door& door);
void ReadDorInfo(Door& door);
void WriteDorInfo(Door& door);
void ReadSfDoors(Door& door);
void WriteSfDoors(Door& door);
void ReadUserInfo(Door& door);
void WriteUserInfo(Door& door);
void ReadGtUser(Door& door);
void ReadTriBbs(Door& door);
void WriteTriBbs(Door& door);
void ReadDoor32(Door& door);

}  // namespace mm
