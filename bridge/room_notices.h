// What the bridge tells the room about the channel and its link, bounded so
// that a channel cannot flood the callers' screens: at most three join or
// leave notices a minute for the whole channel (whatever boards the nicks
// claim), past them one "N more joined or left" line a minute; a notice of
// the link going down or coming back at most once a minute, always the
// link's state of the moment (a link that flaps is told once, and the room
// learns where it ended). None of them is a line said in the room: they
// never go into the record of recent lines.
#pragma once

#include <cstdint>

namespace gabline {

class RoomNotices {
 public:
  static constexpr int64_t kMinuteMs = 60'000;
  static constexpr int kPeerNoticesAMinute = 3;

  // A join or leave at `now_ms` (the monotonic clock): true when it is
  // told now; otherwise it is counted for the next "more" line.
  bool PeerNotice(int64_t now_ms);
  // How many joins and leaves one "N more joined or left" line tells now;
  // 0 when none is due.
  int MoreDue(int64_t now_ms);

  // The link went down (up false) or is in its channel again.
  void Link(bool up) { link_down_ = !up; }
  enum class LinkNotice { kNone, kDown, kBack };
  // The link notice to tell now, if any.
  LinkNotice LinkDue(int64_t now_ms);

  // When MoreDue or LinkDue next has something to tell; -1: nothing waits.
  int64_t NextDueMs() const;

 private:
  int64_t window_ms_ = -1;  // the minute of join and leave notices began then
  int told_ = 0;            // notices told in that minute
  int more_ = 0;            // joins and leaves counted for the "more" line
  bool link_down_ = false;
  bool told_down_ = false;  // what the room was told last
  int64_t link_told_ms_ = -1;
};

}  // namespace gabline
