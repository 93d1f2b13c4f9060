// Placeholder: replaced by the real unit.
#include "sys/file_services.h"
#include "sys/door_error.h"

namespace gabline {
bool DosWildcardMatch(const std::string&, const std::string&) { return false; }
int FileServices::FileMissing(const std::string&) { return -1; }
int FileServices::CanOpen(const std::string&) { return 0; }
void FileServices::KillFiles(const std::string&, int& s) { s = 2; }
void FileServices::FindFirst(const std::string&, int, int& s) { s = 18; }
void FileServices::FindNext(int& s) { s = 18; }
void FileServices::FoundFileName(std::string& b, int& l) { b = last_; l = int(last_.size()); }
std::vector<std::string> FileServices::FindAllByAge(const std::string&) { return {}; }
std::string ResolvePath(FileSystem&, const std::string& p) { return p; }
std::string FindInDir(FileSystem&, const std::string& d, const std::string& n) { return d + "/" + n; }
}  // namespace gabline
