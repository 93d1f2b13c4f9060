#include "bridge/room_notices.h"

#include <algorithm>

namespace gabline {

bool RoomNotices::PeerNotice(int64_t now_ms) {
  // A new minute of notices begins once the last one is over and no "more"
  // line waits to be told.
  if (more_ == 0 && (window_ms_ < 0 || now_ms - window_ms_ >= kMinuteMs)) {
    window_ms_ = now_ms;
    told_ = 0;
  }
  if (more_ == 0 && told_ < kPeerNoticesAMinute) {
    ++told_;
    return true;
  }
  ++more_;
  return false;
}

int RoomNotices::MoreDue(int64_t now_ms) {
  if (more_ == 0 || now_ms - window_ms_ < kMinuteMs) return 0;
  const int more = more_;
  more_ = 0;
  // The minute after a "more" line only counts: a channel that keeps on
  // churning gets one line a minute.
  window_ms_ = now_ms;
  told_ = kPeerNoticesAMinute;
  return more;
}

RoomNotices::LinkNotice RoomNotices::LinkDue(int64_t now_ms) {
  if (link_down_ == told_down_) return LinkNotice::kNone;
  if (link_told_ms_ >= 0 && now_ms - link_told_ms_ < kMinuteMs) return LinkNotice::kNone;
  told_down_ = link_down_;
  link_told_ms_ = now_ms;
  return told_down_ ? LinkNotice::kDown : LinkNotice::kBack;
}

int64_t RoomNotices::NextDueMs() const {
  int64_t due = -1;
  if (more_ > 0) due = window_ms_ + kMinuteMs;
  if (link_down_ != told_down_) {
    const int64_t link = link_told_ms_ < 0 ? 0 : link_told_ms_ + kMinuteMs;
    due = due < 0 ? link : std::min(due, link);
  }
  return due;
}

}  // namespace gabline
