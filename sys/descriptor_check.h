// Checks on a descriptor the BBS hands over (DOOR32.SYS's socket or serial
// handle): is it open, and is it what the drop file says it is.
#pragma once

namespace gabline {

// True when `fd` is an open descriptor; `want_socket` also asks that it be a
// socket, `want_tty` that it be a terminal device.
bool DescriptorUsable(int fd, bool want_socket, bool want_tty);

// True when the program's standard error is a terminal: someone is
// watching it.
bool StandardErrorIsTerminal();

}  // namespace gabline
