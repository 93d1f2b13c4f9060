// What a node tells the sysop's view about its caller besides the session
// record: what the caller is doing, and the kind of line the caller is on.
// Each value has one name for scripts (gabline STATUS --json) and one text
// for the sysop's screen, in one table; the numbers are what the monitor
// socket carries, so they never change meaning.
#pragma once

#include <cstdint>
#include <string_view>

namespace gabline {

enum class NodeActivity : uint8_t {
  kUnknown = 0,        // a node that does not say (an older build)
  kStarting = 1,       // before the command prompt: screens, the alias
  kAtPrompt = 2,       // at the command prompt
  kTypingPublic = 3,   // typing a public line
  kTypingPrivate = 4,  // typing a private line (or a telegram)
  kReading = 5,        // reading a screen (who is here, help, the actions)
  kInCommand = 6,      // another command (an action, a lockout)
  kSysopChat = 7,      // in the sysop chat
  kSysopShell = 8,     // waiting while the sysop is in the shell
  kLeaving = 9,        // the door is ending
};

enum class CallerLineType : uint8_t {
  kUnknown = 0,
  kLocal = 1,   // gabline LOCAL: the sysop's own terminal
  kStdio = 2,   // the BBS's standard input and output
  kSocket = 3,  // a socket the BBS passed
  kSerial = 4,  // a serial line (a COM port or one the BBS passed)
};

struct ValueNames {
  std::string_view key;   // for scripts: lower case, no blanks
  std::string_view text;  // for the sysop's screen: 14 characters at most
};

// The names of an activity; an unknown number reads as kUnknown's.
ValueNames NamesOf(NodeActivity activity);
ValueNames NamesOf(CallerLineType line);

// The value a number from the monitor socket stands for (kUnknown for one
// this build does not know).
NodeActivity ActivityOfByte(uint8_t value);
CallerLineType LineTypeOfByte(uint8_t value);

}  // namespace gabline
