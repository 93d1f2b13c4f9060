// The door's one model of a run-time failure: an exception that carries an
// error number of the ErrorText table and the number of the program location
// where it happened, up to the one trap that reports it. errno is translated
// to the table here and nowhere else.
#pragma once

#include <stdexcept>
#include <string>

namespace gabline {

// Error numbers of the ErrorText table that the platform produces.
enum DoorErrorCode : int {
  kErrIllegalFunctionCall = 5,  // also: any failure without a number of its own
  kErrOverflow = 6,             // a number that does not fit its field
  kErrOutOfMemory = 7,
  kErrSubscriptOutOfRange = 9,
  kErrTypeMismatch = 13,  // a file that is not text
  kErrOutOfStringSpace = 14,
  kErrFileNotFound = 53,
  kErrFileAlreadyOpen = 55,  // also: a node already held by a live session
  kErrDeviceIo = 57,
  kErrFileExists = 58,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrPathNotFound = 76,
};

class DoorError : public std::runtime_error {
 public:
  // `reason` is the system's reason for a failure the sysop log has already
  // told in full ("Permission denied"); the error report names it instead
  // of the table's text. Empty for every other failure.
  DoorError(int code, int location, const std::string& what = "", std::string reason = "")
      : std::runtime_error(what.empty() ? "door error " + std::to_string(code) : what),
        code_(code),
        location_(location),
        reason_(std::move(reason)) {}
  int code() const { return code_; }
  int location() const { return location_; }
  const std::string& reason() const { return reason_; }

 private:
  int code_;
  int location_;
  std::string reason_;
};

// Maps an errno value to the error number of the ErrorText table.
int DoorCodeFromErrno(int err);

// Throws DoorError for errno `err` at `location`, with `reason` (see
// DoorError).
[[noreturn]] void ThrowErrno(int err, int location, const std::string& what = "",
                             const std::string& reason = "");

// Thrown by DoorExit and ErrorText once the door has finished ending: the
// program's entry catches it and returns the exit code (always 0). Tests
// catch it to see that the door ended.
struct DoorEnded {
  int exit_code = 0;
};

}  // namespace gabline
