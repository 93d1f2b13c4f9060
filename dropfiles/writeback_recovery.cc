/*
 * Repairs what an interrupted write-back left, in two separate steps that share only the session
 * record and the sysop log. The first asks the file system to restore the drop file itself and
 * logs each outcome but "nothing to do"; the second deletes temporary files by a pattern built
 * from the node number. Neither reports a result to its caller.
 */
#include "dropfiles/writeback_recovery.h"

#include <cstring>

#include "session/sysop_log.h"
#include "sys/file_services.h"

namespace gabline {
namespace {

// "n1/DOOR.SYS" gives "n1", "/DOOR.SYS" gives "/", and a bare "DOOR.SYS" gives ".", so a file name
// can always be appended after a slash.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string WriteBackTempExt(int node) { return "D" + std::to_string(node); }

void RecoverHalfWrittenDropFile(Door& door) {
  const SessionRecord& s = door.session;
  // Where the write-back writes it: the name as the configuration gave it.
  const std::string& named = s.DropFileOpenPath.empty() ? s.DropFilePath : s.DropFileOpenPath;
  if (named.empty()) return;
  const std::string path = ResolvePath(*door.io.fs, named);
  InPlaceRecovery outcome = InPlaceRecovery::kNone;
  if (int err = door.io.fs->RecoverInPlace(path, outcome); err != 0) {
    SysopLog(door, "Drop file " + path +
                       " was left half written and cannot be put back: " + std::strerror(err));
  } else if (outcome == InPlaceRecovery::kRestored) {
    SysopLog(door, "Drop file " + path +
                       " was left half written by a session that was killed: its old content "
                       "is put back");
  } else if (outcome == InPlaceRecovery::kForeign) {
    SysopLog(door, InPlaceCopyPath(path) + " beside drop file " + path +
                       " is not the door's own copy (a plain file of its account with mode "
                       "0600): removed, not put back");
  }
}

void RemoveWriteBackLeftovers(Door& door) {
  const SessionRecord& s = door.session;
  const std::string& drop = s.DropFileFoundPath.empty() ? s.DropFilePath : s.DropFileFoundPath;
  if (drop.empty() || s.NodeNumber < 1) return;
  int status = 0;
  // The extension ends the pattern, so node 5 matches "~T*.D5" and leaves the files of node 50
  // alone. A nonzero status is passed over without a log line.
  door.files.KillFiles(DirectoryOf(drop) + "/~T*." + WriteBackTempExt(s.NodeNumber), status);
  if (status == 0)
    SysopLog(door, "Removed the temporary files a killed write-back left beside " + drop);
}

}  // namespace gabline
