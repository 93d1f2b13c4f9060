// The operating system's side of a wait handle (sys/wait_handle.h): a
// descriptor becomes a handle where sys/ offers it, and a handle becomes
// the descriptor again where sys/ polls it. Only sys/ and tests include this
// (scripts/check-layers.sh holds the floors above to it).
#pragma once

#include "sys/wait_handle.h"

namespace gabline {

struct DescriptorHandles {
  // The handle of descriptor `fd`; a negative one is no handle.
  static constexpr WaitHandle Of(int fd) { return fd < 0 ? WaitHandle() : WaitHandle(fd); }
  // The descriptor behind `handle`, -1 for no handle.
  static constexpr int Descriptor(WaitHandle handle) { return handle.id_; }
};

}  // namespace gabline
