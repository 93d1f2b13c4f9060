// A temporary directory for tests of any folder, with small helpers to
// write and read files in it.
#pragma once

#include <string>

namespace gabline::testing {

// A temporary directory removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Writes a file below the directory (creating subdirectories).
  void Write(const std::string& relative, const std::string& content) const;
  // Reads a file below the directory ("" when missing).
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace gabline::testing
