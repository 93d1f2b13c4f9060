// What a running node and a sysop's monitor say to each other over the
// node's monitor socket: the node's local screen going out, the sysop's
// keys coming in. Every message is one frame:
//
//   offset  size  field
//   0       1     type (one of the MonitorFrameType letters below)
//   1       2     payload length n, big-endian (0-65535)
//   3       n     payload
//
// Payloads by type (all numbers unsigned and big-endian unless said):
//
//   monitor to node
//   'H' hello    1 byte version (kMonitorProtocolVersion), 1 byte mode
//                (1 attach: screen and keys; 2 query: one status frame,
//                then the node closes the connection; 3 watch: a status
//                frame now and another whenever the status changes, and
//                keys, but no screen)
//   'K' key      1 byte (an ordinary key) or 2 bytes 0 and a PC scan code
//                (an extended key); anything else is ignored. A node reads
//                keys only as fast as its session takes them: a monitor
//                whose keys wait is not read meanwhile (its writes wait in
//                the socket), so no key is ever dropped
//   'E' shell    no payload: the shell the node asked for has ended
//
//   node to monitor
//   'S' status   2 node, 2 minutes left (signed), then three texts each as
//                1 byte length and that many CP437 bytes: the caller's
//                name, where from, the program's title; then (left out by
//                older nodes) 1 activity (session/node_activity.h), 4 idle
//                seconds, 1 line type, 1 terminal (bit 0 ANSI, bit 1 UTF-8)
//   'C' cells    1 row (1-25), 1 first column (1-80), then pairs of
//                character and attribute bytes along the row (never past
//                column 80)
//   'U' cursor   1 row, 1 column, 1 visible (0 or 1)
//   'B' bell     no payload: the screen rang the bell
//   'X' shell    no payload: run the sysop's shell in the monitor's own
//                terminal and answer 'E' when it has ended
//
// A frame of an unknown type is skipped whole, so either side may add types.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gabline {

inline constexpr uint8_t kMonitorProtocolVersion = 1;

enum class MonitorFrameType : uint8_t {
  kHello = 'H',
  kKey = 'K',
  kShellEnded = 'E',
  kStatus = 'S',
  kCells = 'C',
  kCursor = 'U',
  kBell = 'B',
  kShellRequest = 'X',
};

enum class MonitorMode : uint8_t { kAttach = 1, kQuery = 2, kWatch = 3 };

struct MonitorFrame {
  uint8_t type = 0;
  std::string payload;
};

// What a node tells about itself.
struct MonitorStatus {
  int node = 0;
  int minutes_left = 0;
  std::string name;
  std::string from;
  std::string title;
  // What a node of this build adds (false: the payload ended before them).
  bool extended = false;
  uint8_t activity = 0;  // a NodeActivity
  int idle_seconds = 0;  // since the caller's last key
  uint8_t line = 0;      // a CallerLineType
  bool ansi = false;
  bool utf8 = false;
  bool operator==(const MonitorStatus&) const = default;
};

// One frame as bytes. A payload longer than 65535 bytes is cut there.
std::string EncodeFrame(MonitorFrameType type, std::string_view payload = {});

std::string EncodeHello(MonitorMode mode);
std::string EncodeKey(std::string_view key);
// Texts longer than 255 bytes are cut there.
std::string EncodeStatus(const MonitorStatus& status);
// `cells` holds character and attribute byte pairs for the row from `col`.
std::string EncodeCells(int row, int col, std::string_view cells);
std::string EncodeCursor(int row, int col, bool visible);

// The status of a status frame's payload, or nothing when it is malformed.
std::optional<MonitorStatus> DecodeStatus(std::string_view payload);
// True for a key payload in the door's key-string form: one byte, or 0 and
// a scan code.
bool ValidKeyPayload(std::string_view payload);

// Runs `step` with `dir` as the current directory (then goes back), so a
// socket is bound or reached by a name relative to the door directory: a
// socket address holds only about 108 bytes of path. An empty `dir` or "."
// runs it where the process is. False, with errno set, when the directory
// cannot be entered; otherwise what `step` returned.
bool InDirectory(const std::string& dir, const std::function<bool()>& step);

// Collects the bytes of a stream and hands out whole frames.
class MonitorFrameReader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // Takes the next whole frame out of what was fed; false when none is
  // complete yet.
  bool Next(MonitorFrame& frame);
  // Bytes fed but not yet handed out.
  size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;
};

}  // namespace gabline
