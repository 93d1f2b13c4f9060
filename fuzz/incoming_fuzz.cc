// The incoming-message display on any message file: shown to the caller and
// deleted, the cursor model kept on the screen, whatever bytes the file
// holds (markup, ANSI, NUL, no line ends, very long lines).
#include <chrono>
#include <filesystem>

#include "chat/chat_state.h"
#include "chat/incoming.h"
#include "display/display.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "sys/door_error.h"

namespace gabline::fuzz {
namespace {

int IncomingOne(const uint8_t* data, size_t size) {
  ClearScratch();
  FuzzDoor fd;
  ChatSession chat(fd.door);
  chat.Alias = "Fuzz";
  const std::string name = "PU143005." + std::to_string(chat.Node());
  const std::string path =
      WriteScratch(name, std::string_view(reinterpret_cast<const char*>(data), size));
  if (size == 0) {
    // Empty and just made: its writer may still be at work, so it is left
    // for a later look; once older than that it is shown blank and deleted.
    Require(!ShowIncoming(chat));
    Require(chat.unwritten.names.size() == 1);
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) - std::chrono::seconds(10));
  }
  Require(ShowIncoming(chat));
  Require(fd.door.files.FileMissing(fd.door.door_dir + "/" + name) == -1);
  Require(fd.door.screen.CursorRow >= 1 && fd.door.screen.CursorRow <= 23);
  Require(fd.door.screen.CursorCol >= 1 && fd.door.screen.CursorCol <= kPastLastColumn);
  // Shown once: a second look finds nothing.
  Require(!ShowIncoming(chat));
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(incoming, gabline::fuzz::IncomingOne)
