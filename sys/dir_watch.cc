// Placeholder: replaced by the real unit.
#include "sys/dir_watch.h"
#include "sys/door_error.h"

namespace gabline {
InotifyDirWatch::InotifyDirWatch(const std::string&) {}
InotifyDirWatch::~InotifyDirWatch() {}
bool InotifyDirWatch::Drain() { return false; }
bool IsTrustedLocalFileSystem(const std::string&) { return false; }
}  // namespace gabline
