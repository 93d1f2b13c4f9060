#include "door/screen_files.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "display/caller_batch.h"
#include "display/clear_screen.h"
#include "display/display.h"
#include "door/terminal_io.h"
#include "door/wait.h"
#include "session/file_failure.h"
#include "session/sysop_log.h"
#include "sys/door_error.h"
#include "sys/file_services.h"
#include "sys/sysop_file_links.h"
#include "terminal/text.h"

namespace gabline {
namespace {

constexpr int kPageLines = 21;
constexpr size_t kChunk = 256;

// Program locations reported with a read failure.
constexpr int kWhereAsciiRead = 3401;
constexpr int kWhereAnsiSize = 3402;
constexpr int kWhereAnsiRead = 3403;

// Where a screen file named relative to the door directory is (any case), or
// "" when it cannot be opened for reading.
std::string OpenableScreenFile(Door& door, const std::string& name) {
  if (name.empty()) return "";
  FileSystem& fs = door.files.fs();
  std::string path;
  if (name.front() == '/') {
    path = ResolvePath(fs, name);
  } else if (name.find('/') != std::string::npos) {
    path = ResolvePath(fs, door.door_dir + "/" + name);
  } else {
    path = FindInDir(fs, door.door_dir, name);
  }
  FileInfo info;
  if (fs.Stat(path, info) != 0 || !info.exists || info.IsDirectory()) return "";
  if (!LinkOwnerTrusted(fs, path)) {
    SysopLog(door, "Screen file " + path + " is a link another account made: not shown");
    return "";
  }
  return door.files.CanOpen(path) == -1 ? path : "";
}

void FileNotFound(Door& door) {
  NewLines(door, 1);
  ColorPrint(door, std::string("File not found!"),
             {.fore = 12, .beep = 1, .newLine = 1, .center = 1});
  DelaySeconds(door, 2);
}

// The lines of a text file: LF or CR LF ends a line, a last line without an
// end still counts, no line keeps its CR.
std::vector<std::string> SplitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    const size_t next = end == std::string::npos ? data.size() : end + 1;
    if (end == std::string::npos) end = data.size();
    if (end > start && data[end - 1] == '\r') --end;
    lines.emplace_back(data, start, end - start);
    start = next;
  }
  return lines;
}

// Cursor motion in a line means it was drawn for a full screen and must not
// be broken into pages.
bool HasCursorMotion(const std::string& line) {
  static constexpr std::string_view kMarkers[] = {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"};
  std::string upper = line;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  for (std::string_view m : kMarkers)
    if (upper.find(m) != std::string::npos) return true;
  return false;
}

void SendToCaller(Door& door, std::string_view bytes) { SendCallerText(door, bytes); }

// A chunk of an ANSI screen with every line end as CR LF: sysop files edited
// on Linux end their lines with LF alone, which a terminal takes as "down
// one row" and the art staircases across the screen. A CR LF stays as it
// is, also when the chunk before ended in its CR (`after_cr`, kept for the
// next chunk).
std::string WithCrLf(std::string_view chunk, bool& after_cr) {
  std::string out;
  out.reserve(chunk.size() + chunk.size() / 16);
  for (char c : chunk) {
    if (c == '\n' && !after_cr) out.push_back('\r');
    out.push_back(c);
    after_cr = c == '\r';
  }
  return out;
}

bool IsStopKey(int c) { return c == 'Q' || c == 'q' || c == 'X' || c == 'x' || c == ' '; }

// One poll of both ends for the keys that stop a display: a "Q", "X" or blank
// from the caller, any local key.
bool StopKeyArrived(Door& door) {
  bool stop = false;
  if (door.session.LocalMode == 0) stop = IsStopKey(ReadCallerKey(door));
  if (!door.io.console->ReadKey().empty()) stop = true;
  return stop;
}

// Every line of a screen file reaches the caller with CR LF after it, never
// a NUL: a NUL shows as a blank or a stray glyph on many terminals, and a
// line without its end runs into the next one.
void ShowWholeFile(Door& door, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  door.local.Write(text);
  SendToCaller(door, text);
  // The next output goes below the file, within the session window.
  door.screen.CursorRow = int16_t(std::clamp<size_t>(lines.size() + 1, 1, 23));
}

void ShowPaged(Door& door, const std::vector<std::string>& lines, int16_t option) {
  int page_line = 1;
  for (const std::string& line : lines) {
    // The prompt comes only when another line follows a full page.
    if (page_line > kPageLines) {
      PressEnterOrExit(door);
      if (door.input.KeyString == "E" || door.input.KeyString == "e") return;
      page_line = 1;
      ClearScreen(door);
    }
    if (option == 2) {
      ColorPrint(door, line);
    } else {
      door.local.SetColor(15, 0);
      door.local.Write(line + "\r\n");
      SendToCaller(door, line + "\r\n");
    }
    ++door.screen.CursorRow;
    door.screen.CursorCol = 1;
    ++page_line;
  }
}

}  // namespace

void ShowAsciiFile(Door& door, std::string& name, int16_t endMode, int16_t option) {
  name = Trim(name);
  const std::string path = OpenableScreenFile(door, name);
  if (path.empty()) {
    FileNotFound(door);
    return;
  }

  if (option == 1) {
    ClearScreen(door);
  } else {
    MoveCursor(door, {.row = 1, .col = 1, .fore = 0});
  }

  std::string data;
  if (int err = door.files.fs().ReadFile(path, data); err != 0)
    FileFailure(door, err, kWhereAsciiRead, "read", path);
  const std::vector<std::string> lines = SplitLines(data);

  if (std::any_of(lines.begin(), lines.end(), HasCursorMotion)) {
    ShowWholeFile(door, lines);
  } else {
    ShowPaged(door, lines, option);
  }

  if (endMode == 1) PressEnter(door);
}

void ShowAnsiFile(Door& door, std::string& name, int16_t endMode, int16_t option) {
  name = Trim(name);
  const std::string path = OpenableScreenFile(door, name);
  if (path.empty()) {
    FileNotFound(door);
    return;
  }
  FileSystem& fs = door.files.fs();

  // The art may draw on the whole local screen, status rows included.
  door.local.SetWindow(1, 25);
  FileInfo info;
  if (int err = fs.Stat(path, info); err != 0) {
    door.local.SetWindow(1, 23);
    FileFailure(door, err, kWhereAnsiSize, "read", path);
  }
  const int64_t length = info.size;
  int64_t offset = 0;
  std::string chunk;
  bool after_cr = false;  // the chunk before ended in CR
  while (offset < length) {
    if (door.session.LocalMode == 0 && option == 0 && IsStopKey(ReadCallerKey(door))) break;
    if (!door.io.console->ReadKey().empty() && option == 0) break;

    const size_t want = size_t(std::min<int64_t>(kChunk, length - offset));
    if (int err = fs.ReadAt(path, offset, want, chunk); err != 0) {
      door.local.SetWindow(1, 23);
      FileFailure(door, err, kWhereAnsiRead, "read", path);
    }
    if (chunk.empty()) break;  // the file shrank while it was shown
    offset += int64_t(chunk.size());
    const std::string shown = WithCrLf(chunk, after_cr);
    door.local.Write(shown);
    SendToCaller(door, shown);
  }
  door.local.SetWindow(1, 23);

  if (endMode == 1) {
    PressEnter(door);
  } else if (endMode == 2) {
    while (!StopKeyArrived(door)) {
      if (CarrierGone(door)) CarrierLost(door);
      WaitForEvents(door, 1000);
    }
  }
}

}  // namespace gabline
