// The location numbers the drop-file readers and writers report with their
// errors (the error log's "in Line" number), in one table.
#pragma once

namespace gabline {

// A drop file that cannot be opened (error 53), by reader.
inline constexpr int kLocOpenCallinfo = 20;
inline constexpr int kLocOpenDoorSys = 30;
inline constexpr int kLocOpenDorinfo = 40;
inline constexpr int kLocOpenGtuser = 45;
inline constexpr int kLocOpenPcboardSys = 50;
inline constexpr int kLocOpenTribbs = 73;
inline constexpr int kLocOpenUserinfo = 75;
inline constexpr int kLocOpenSfdoors = 120;
inline constexpr int kLocOpenDoor32 = 130;

// A reader's run-time failure (a file that is not text, a line too long, a
// short record, too few words): the open code plus one; USERS.SYS and the
// PCBoard files beside the drop file have their own.
inline constexpr int kLocReadCallinfo = 21;
inline constexpr int kLocReadDoorSys = 31;
inline constexpr int kLocReadDorinfo = 41;
inline constexpr int kLocReadGtuser = 46;
inline constexpr int kLocReadPcboardSys = 51;
inline constexpr int kLocReadPcboardDat = 52;
inline constexpr int kLocReadUserFile = 53;
inline constexpr int kLocReadUsersSys = 55;
inline constexpr int kLocReadTribbs = 74;
inline constexpr int kLocReadUserinfo = 76;
inline constexpr int kLocReadSfdoors = 121;
inline constexpr int kLocReadDoor32 = 131;

// A writer's failure: 200 plus the drop-file type; the PCBoard user file
// and the PCBOARD.SYS beside USERS.SYS have their own.
inline constexpr int kLocWriteBase = 200;
inline constexpr int kLocWriteUserFile = 220;
inline constexpr int kLocWritePcboardBeside = 221;

}  // namespace gabline
