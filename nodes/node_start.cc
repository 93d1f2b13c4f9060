#include "nodes/node_start.h"

#include "door/monitor_offer.h"
#include "door/node_lock.h"
#include "door/wait.h"
#include "nodes/line_shapes.h"
#include "nodes/node_files.h"
#include "session/file_failure.h"

namespace gabline {

void TakeNode(NodeSession& self, int lock_location) {
  Door& door = self.door;
  // A signal the door's start-up already heard still counts: it is taken
  // in before the handlers are installed (again).
  TakeHangupSignal(door);
  InstallHangupSignals(door);
  TakeNodeLock(door, lock_location);
  if (!door.wake) OfferWakeSocket(door);
  if (!door.messages) OfferMessageSocket(door);
  StartupCleanup(self);
}

void WritePresenceFile(NodeSession& self, const std::string& alias,
                       const std::vector<std::string>& more) {
  const std::string node = std::to_string(self.Node());
  std::string text = PresenceLine(self.Node(), alias, self.door.session.UserCity) + "\r\n";
  for (const std::string& line : more) text += line + "\r\n";
  int err = self.door.io.fs->WriteReplace(self.Path(PresenceName(node)), text, 0660, node);
  if (err != 0)
    FileFailure(self.door, err, kLocPresenceWrite, "write", self.Path(PresenceName(node)));
}

void StartupCleanup(NodeSession& self) {
  // What other copies handed this node before now was meant for the
  // session before (as its files are).
  Door& door = self.door;
  door.held.TakeAll();
  if (door.messages) door.messages->Discard();
  int status = 0;
  self.door.files.KillFiles(self.Path("*." + std::to_string(self.Node())), status);
}

void QuitCleanup(NodeSession& self) {
  const std::string node = std::to_string(self.Node());
  int status = 0;
  self.door.files.KillFiles(self.Path(PresenceName(node)), status);
  self.door.files.KillFiles(self.Path(node + "LOC.*"), status);
}

}  // namespace gabline
