// What a killed session's write-back may leave beside the drop file, put
// right by the next session on that node: a drop file found half
// rewritten in place gets its old content back (before it is read), and
// the temporary files of a replacing write-back that never got renamed
// (they hold the caller's data) are removed.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// The extension of the temporary files a write-back on `node` makes beside
// the drop file ("~T" + six characters + ".D5").
std::string WriteBackTempExt(int node);

// Before the drop file at door.session.DropFilePath is read: puts back the
// old content of a drop file an in-place rewrite left half written, with a
// sysop-log line. A copy beside it that this account did not make (another
// account of a shared directory can plant one) is removed, never put back,
// and logged.
void RecoverHalfWrittenDropFile(Door& door);

// Once the node number is known: removes this node's leftover temporary
// files beside the drop file (where it was found).
void RemoveWriteBackLeftovers(Door& door);

}  // namespace gabline
