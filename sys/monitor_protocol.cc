/*
 * Turns monitor messages into length-prefixed frames and back. The encoders hand their payloads to
 * EncodeFrame, which adds the three-byte header. On the receiving side MonitorFrameReader cuts the
 * byte stream into frames without judging their types, and DecodeStatus and ValidKeyPayload then
 * check the form of a payload. InDirectory stands apart: it changes the current directory around a
 * single call.
 */
#include "sys/monitor_protocol.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace gabline {
namespace {

constexpr size_t kHeaderSize = 3;
constexpr size_t kMaxPayload = 0xFFFF;

void PutU16(std::string& out, int value) {
  out.push_back(char((value >> 8) & 0xFF));
  out.push_back(char(value & 0xFF));
}

// Callers must have checked that two bytes exist at this offset. The uint8_t casts keep bytes from
// 0x80 up from being sign-extended into the result.
int GetU16(std::string_view in, size_t at) { return (uint8_t(in[at]) << 8) | uint8_t(in[at + 1]); }

void PutText(std::string& out, std::string_view text) {
  // The length has to fit the single byte written next, so the cut comes first.
  text = text.substr(0, 255);
  out.push_back(char(text.size()));
  out.append(text);
}

// Takes one length-prefixed text at `at`; false when the payload ends first.
bool GetText(std::string_view in, size_t& at, std::string& text) {
  if (at >= in.size()) return false;
  const size_t length = uint8_t(in[at++]);
  // Since at never exceeds in.size() here, the subtraction cannot wrap.
  if (in.size() - at < length) return false;
  text.assign(in.substr(at, length));
  at += length;
  return true;
}

}  // namespace

std::string EncodeFrame(MonitorFrameType type, std::string_view payload) {
  payload = payload.substr(0, kMaxPayload);
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out.push_back(char(type));
  PutU16(out, int(payload.size()));
  out.append(payload);
  return out;
}

std::string EncodeHello(MonitorMode mode) {
  const char payload[2] = {char(kMonitorProtocolVersion), char(mode)};
  return EncodeFrame(MonitorFrameType::kHello, std::string_view(payload, 2));
}

std::string EncodeKey(std::string_view key) { return EncodeFrame(MonitorFrameType::kKey, key); }

std::string EncodeStatus(const MonitorStatus& status) {
  std::string payload;
  PutU16(payload, status.node);
  // The mask keeps the two's complement bits: -3 goes out as 0xFFFD, and DecodeStatus gets -3 back
  // through int16_t.
  PutU16(payload, status.minutes_left & 0xFFFF);
  PutText(payload, status.name);
  PutText(payload, status.from);
  PutText(payload, status.title);
  payload.push_back(char(status.activity));
  // A negative idle time becomes 0 here; converted to unsigned as it is, it would turn into a huge
  // count.
  const uint32_t idle = uint32_t(std::max(status.idle_seconds, 0));
  PutU16(payload, int(idle >> 16));
  PutU16(payload, int(idle & 0xFFFF));
  payload.push_back(char(status.line));
  payload.push_back(char((status.ansi ? 1 : 0) | (status.utf8 ? 2 : 0)));
  return EncodeFrame(MonitorFrameType::kStatus, payload);
}

std::string EncodeCells(int row, int col, std::string_view cells) {
  std::string payload;
  payload.push_back(char(row));
  payload.push_back(char(col));
  payload.append(cells);
  return EncodeFrame(MonitorFrameType::kCells, payload);
}

std::string EncodeCursor(int row, int col, bool visible) {
  const char payload[3] = {char(row), char(col), char(visible ? 1 : 0)};
  return EncodeFrame(MonitorFrameType::kCursor, std::string_view(payload, 3));
}

std::optional<MonitorStatus> DecodeStatus(std::string_view payload) {
  if (payload.size() < 4) return std::nullopt;
  MonitorStatus status;
  status.node = GetU16(payload, 0);
  status.minutes_left = int16_t(GetU16(payload, 2));
  size_t at = 4;
  if (!GetText(payload, at, status.name) || !GetText(payload, at, status.from) ||
      !GetText(payload, at, status.title)) {
    return std::nullopt;
  }
  // A node of an older build ends here.
  if (payload.size() - at < 7) return status;
  // The seven bytes checked for are activity (1), idle seconds (4), line (1) and terminal (1).
  // Bytes after them are ignored.
  status.extended = true;
  status.activity = uint8_t(payload[at]);
  const uint32_t idle =
      (uint32_t(GetU16(payload, at + 1)) << 16) | uint32_t(GetU16(payload, at + 3));
  // Four wire bytes can hold more than an int, so larger values stop at the greatest int instead
  // of turning negative.
  status.idle_seconds = int(std::min<uint32_t>(idle, 0x7FFFFFFF));
  status.line = uint8_t(payload[at + 5]);
  const uint8_t terminal = uint8_t(payload[at + 6]);
  status.ansi = (terminal & 1) != 0;
  status.utf8 = (terminal & 2) != 0;
  return status;
}

bool ValidKeyPayload(std::string_view payload) {
  if (payload.size() == 1) return true;
  return payload.size() == 2 && payload[0] == '\0' && payload[1] != '\0';
}

bool InDirectory(const std::string& dir, const std::function<bool()>& step) {
  if (dir.empty() || dir == ".") return step();
  // An open descriptor leads back even if the directory's path is unknown or changes meanwhile.
  // The current directory belongs to the whole process, so other threads see the change while step
  // runs.
  const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (back < 0) return false;
  if (chdir(dir.c_str()) != 0) {
    const int saved = errno;
    close(back);
    errno = saved;
    return false;
  }
  const bool result = step();
  // fchdir and close may overwrite errno, and the caller needs the value step left.
  const int saved = errno;
  [[maybe_unused]] int ignored = fchdir(back);
  close(back);
  errno = saved;
  return result;
}

bool MonitorFrameReader::Next(MonitorFrame& frame) {
  // This view points into buffer_, so the payload must be copied out before the buffer is cleared
  // or erased below. An incomplete frame returns early with start_ and frame untouched.
  const std::string_view data = std::string_view(buffer_).substr(start_);
  if (data.size() < kHeaderSize) return false;
  const size_t length = size_t(GetU16(data, 1));
  if (data.size() < kHeaderSize + length) return false;
  frame.type = uint8_t(data[0]);
  frame.payload.assign(data.substr(kHeaderSize, length));
  start_ += kHeaderSize + length;
  // Drop what was handed out once it is most of the buffer, so a long
  // connection does not keep every byte it ever read.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    // Here the unread rest is shorter than the part dropped, so the bytes moved stay in proportion
    // to the bytes read.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return true;
}

}  // namespace gabline
