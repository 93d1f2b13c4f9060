// A door directory without change notification, for tests: every pass of
// a wait searches, the timeout paces the loop.
#pragma once

#include "sys/dir_watch.h"

namespace gabline {

class NoDirWatch : public DirWatch {
 public:
  WaitHandle Handle() const override { return {}; }
  bool Trusted() const override { return false; }
  bool Drain() override { return false; }
};

}  // namespace gabline
