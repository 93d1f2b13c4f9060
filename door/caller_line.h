// Which line the caller is on: the rule that settles between the command
// line ("/FD", a COM port), DOOR32.SYS (a socket or a serial descriptor the
// BBS passed) and a drop file that calls the session local. The sysop's
// console is the caller's only for `gabline LOCAL`.
#pragma once

#include <string>

#include "session/door.h"

namespace gabline {

// The answer of a caller channel opened the FOSSIL way that can be used.
inline constexpr int kFossilReady = 6484;

enum class CallerLineKind {
  kLocalConsole,  // gabline LOCAL: no line, the terminal is the sysop's
  kStdio,         // the BBS's standard input and output ("/FD")
  kSerialPort,    // COM n through its device
  kSerialFd,      // a serial line the BBS opened and passed in DOOR32.SYS
  kSocket,        // a socket the BBS passed in DOOR32.SYS
  kNobody,        // a local call with no channel: nobody to talk to
  kBadHandle,     // DOOR32.SYS names a descriptor that is not open or not of its kind
};

struct CallerLineChoice {
  CallerLineKind kind = CallerLineKind::kNobody;
  int port = 0;         // kSerialPort: the COM port number
  int irq = 0;          // kSerialPort: ComIrq
  int fd = -1;          // kSocket, kSerialFd: the inherited descriptor
  bool telnet = false;  // strip telnet commands (kSocket; kStdio when asked for)
  bool utf8 = false;    // send UTF-8 instead of CP437
  std::string problem;  // kBadHandle: the message for the sysop
};

// The telnet default for a DOOR32.SYS socket: comm type 2 is the caller's
// telnet connection as the BBS accepted it, so telnet mode is on unless the
// BBS id names software known to pass a stream already cleaned of telnet.
bool TelnetDefault(int comm_type, const std::string& bbs_id);

// Settles the line from the settings (LocalStart, UseFossil, ComIrq, the
// telnet and UTF-8 switches) and the record after the drop file was read.
// `telnet_switch` is -1 when the command line said nothing.
//
// 1. gabline LOCAL: the local console.
// 2. DOOR32.SYS: comm type 2 with a descriptor above 0 is that socket
//    (whatever the command line says); comm type 0 or 2 with -1 or 0 is
//    standard I/O; comm type 1 with a descriptor above 0 is that serial line.
// 3. Otherwise "/FD" is standard I/O, and without it the COM port of the
//    drop file is used.
// 4. A call the record calls local (LocalMode 1) is served on standard I/O
//    or a socket when rules 2-3 chose one; a local call on a COM port (no
//    "/FD", no socket) has nobody to talk to.
CallerLineChoice ChooseCallerLine(const DoorSettings& settings, const SessionRecord& session,
                                  int telnet_switch);

}  // namespace gabline
