// The drop-file readers on any files, then the writer on what they read: a
// reader either fills the record or stops with a door error (never a crash,
// never a half-read record kept for writing back), and a file written back
// reads again.
//
// Input: sections, each "@@ NAME\n" and then the file's bytes up to the next
// "\n@@ " (NAME: up to 12 letters, digits and dots). The first section is the
// drop file; the others are the files beside it (PCBOARD.DAT, PCBOARD.SYS,
// the user file, DOOR.SYS).
#include <unistd.h>

#include <cctype>

#include "dropfiles/drop_text.h"
#include "dropfiles/getsys.h"
#include "dropfiles/putsys.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"

namespace gabline::fuzz {
namespace {

constexpr std::string_view kMark = "@@ ";

bool GoodName(std::string_view name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return false;
  return true;
}

// Writes the sections as files; returns the first one's name ("" for none).
std::string WriteSections(std::string_view data) {
  std::string first;
  size_t at = 0;
  while (data.substr(at, kMark.size()) == kMark) {
    const size_t name_end = data.find('\n', at);
    if (name_end == std::string_view::npos) break;
    const std::string_view name = data.substr(at + kMark.size(), name_end - at - kMark.size());
    size_t next = data.find("\n@@ ", name_end + 1);
    const std::string_view body =
        data.substr(name_end + 1,
                    next == std::string_view::npos ? std::string_view::npos : next - name_end - 1);
    if (GoodName(name)) {
      WriteScratch(std::string(name), body);
      if (first.empty()) first = name;
    }
    if (next == std::string_view::npos) break;
    at = next + 1;
  }
  return first;
}

// Runs the reader the drop file's name chooses; true when it filled the
// record.
bool Read(Door& door, const std::string& name) {
  door.session.DropFileOpenPath = name;
  door.session.DropFilePath = Upper(name);
  try {
    ReadDropFile(door);
  } catch (const DoorError&) {
    // A refused file never leaves a record to be written back.
    Require(door.session.DropFileType == kNoDropFile);
    return false;
  } catch (const DropFileStop&) {
    Require(door.session.DropFileType == kNoDropFile);
    return false;
  } catch (const DoorEnded&) {
    return false;
  }
  return door.session.DropFileType != kNoDropFile;
}

int DropFileOne(const uint8_t* data, size_t size) {
  // Relative names (the user file named in PCBOARD.DAT) are found from the
  // door directory, as in a real run. (The fuzz driver is given absolute
  // paths for its corpora, so the change of directory does not hurt it.)
  static const bool in_scratch = chdir(ScratchDir().c_str()) == 0;
  Require(in_scratch);
  ClearScratch();
  const std::string name =
      WriteSections(std::string_view(reinterpret_cast<const char*>(data), size));
  if (name.empty()) return 0;

  FuzzDoor fd;
  if (!Read(fd.door, name)) return 0;
  const int type = fd.door.session.DropFileType;
  try {
    WriteDropFile(fd.door);
  } catch (const DoorError&) {
    return 0;  // a value that does not fit its field: nothing was written
  }
  // What was written back is a drop file its reader takes again.
  FuzzDoor again;
  Require(Read(again.door, name));
  Require(again.door.session.DropFileType == type);
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(drop_file, gabline::fuzz::DropFileOne)
