// The program's entry: builds the real platform and runs one caller's visit.
#include <string>
#include <vector>

#include "chat/chat_session.h"
#include "door/door.h"
#include "sys/door_error.h"

int main(int argc, char** argv) {
  using namespace gabline;
  SystemClock clock;
  NullChannel channel;
  HeadlessConsole console;
  NoDirWatch watch;
  Platform platform{&clock, &channel, &console, &DefaultFileSystem(), &watch};
  Door door(platform);
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    RunChat(door, args);
  } catch (const DoorEnded& ended) {
    return ended.exit_code;
  }
  return 0;
}
