// Placeholder: replaced by the real unit.
#include "sys/file_system.h"
#include "sys/door_error.h"

namespace gabline {
int PosixFileSystem::ReadFile(const std::string&, std::string&, size_t) { return 2; }
int PosixFileSystem::ReadAt(const std::string&, int64_t, size_t, std::string&) { return 2; }
int PosixFileSystem::Stat(const std::string&, FileInfo& i) { i = {}; return 0; }
bool PosixFileSystem::CanRead(const std::string&) { return false; }
int PosixFileSystem::ListDir(const std::string&, std::vector<std::string>&) { return 0; }
int PosixFileSystem::Remove(const std::string&) { return 0; }
int PosixFileSystem::WriteReplace(const std::string&, std::string_view, mode_t, const std::string&) { return 0; }
int PosixFileSystem::PublishNew(const std::string&, std::string_view, int64_t, const std::string&) { return 0; }
int PosixFileSystem::Append(const std::string&, std::string_view) { return 0; }
int PosixFileSystem::WriteAt(const std::string&, int64_t, std::string_view) { return 0; }
int PosixFileSystem::WriteInPlace(const std::string&, std::string_view) { return 0; }
int PosixFileSystem::Rename(const std::string&, const std::string&) { return 0; }
FileSystem& DefaultFileSystem() { static PosixFileSystem fs; return fs; }
}  // namespace gabline
