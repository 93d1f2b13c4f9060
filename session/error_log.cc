/*
 * Turns an error number and a location into two records: a line appended to the error log in the
 * door directory, and a sysop-log line carrying the failure's own reason or, without one, the
 * table's text. ErrorLogLine only formats the time it is handed, so its result depends on its
 * arguments alone; AppendErrorLog supplies the door's clock and does the writing.
 */
#include "session/error_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "session/sysop_log.h"

namespace gabline {
namespace {

struct ErrorEntry {
  int code;
  const char* text;
};

// The numbers have gaps (8 and 12, for instance), so ErrorMessage searches for the code and does
// not use it as an index.
constexpr ErrorEntry kErrorTexts[] = {
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

// A number as the error log writes it: the sign position (a blank or "-"),
// the digits and one blank.
std::string SignedField(int value) {
  // The widening comes before abs because the lowest int has no positive counterpart in an int. 53
  // gives " 53 " and -1 gives "-1 ".
  std::string digits = std::to_string(std::abs(static_cast<long>(value)));
  return (value < 0 ? "-" : " ") + digits + " ";
}

}  // namespace

std::string ErrorMessage(int code) {
  for (const ErrorEntry& e : kErrorTexts)
    if (e.code == code) return e.text;
  return "Undefined error";
}

std::string ErrorLogLine(int code, int line, const LocalTime& now) {
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.month, now.day, now.year);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return "Portico: ERROR # " + SignedField(code) + " in Line" + SignedField(line) + " ON " + date +
         " AT " + time + "\r\n";
}

void AppendErrorLog(Door& door, int code, int line, const std::string& reason) {
  const std::string path = door.door_dir + "/" + kErrorLogName;
  // Only ELOOP gets a sysop-log line of its own; after any other result the ERROR line still
  // follows.
  if (door.files.fs().Append(path, ErrorLogLine(code, line, door.io.clock->Now())) == ELOOP) {
    SysopLog(door, std::string(kErrorLogName) + " is a symbolic link: not written through");
  }
  // The report was shown on the local screen only: a headless node's sysop
  // reads it here.
  SysopLog(door, "ERROR # " + std::to_string(code) + " in Line " + std::to_string(line) + ": " +
                     (reason.empty() ? ErrorMessage(code) : reason));
}

}  // namespace gabline
