// What a wait (sys/event_wait.h) can wait on: a caller channel's input, a
// console's keys, a socket, the door directory's change notification. To
// the floors above sys/ it is opaque: they pass it from what offers it to
// the wait and can neither make one nor look inside (only sys/, through
// sys/descriptor_handle.h, turns the operating system's descriptors into
// handles and back).
#pragma once

namespace gabline {

class WaitHandle {
 public:
  constexpr WaitHandle() = default;
  // False for "nothing to wait on" (a channel without a descriptor, a
  // connection that is closed).
  constexpr bool valid() const { return id_ >= 0; }
  friend constexpr bool operator==(WaitHandle a, WaitHandle b) { return a.id_ == b.id_; }

 private:
  friend struct DescriptorHandles;
  explicit constexpr WaitHandle(int id) : id_(id) {}
  int id_ = -1;
};

}  // namespace gabline
