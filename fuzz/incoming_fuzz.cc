// The incoming-message display on any message file: shown to the caller and
// deleted, the cursor model kept on the screen, whatever bytes the file
// holds (markup, ANSI, NUL, no line ends, very long lines).
#include "chat/chat_state.h"
#include "chat/incoming.h"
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
  WriteScratch(name, std::string_view(reinterpret_cast<const char*>(data), size));
  Require(ShowIncoming(chat));
  Require(fd.door.files.FileMissing(fd.door.door_dir + "/" + name) == -1);
  Require(fd.door.screen.CursorRow >= 1 && fd.door.screen.CursorRow <= 23);
  Require(fd.door.screen.CursorCol >= 1 && fd.door.screen.CursorCol <= 80);
  // Shown once: a second look finds nothing.
  Require(!ShowIncoming(chat));
  return 0;
}

}  // namespace
}  // namespace gabline::fuzz

GABLINE_FUZZ_TARGET(incoming, gabline::fuzz::IncomingOne)
