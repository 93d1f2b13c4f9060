#include "door/caller_line.h"

#include <string>
#include <vector>

#include "door/command_line.h"
#include "sys/descriptor_check.h"

namespace gabline {

namespace {

// BBS software (matched at the start of DOOR32.SYS line 4, case ignored)
// known to hand doors a socket already cleaned of telnet commands.
// Synchronet keeps the telnet session itself and passes its socket doors an
// 8-bit clean pass-through stream: telnet mode there would take a caller's
// 0xFF as a command and send the door's 0xFF doubled. A sysop whose BBS
// cleans the stream but is not listed says /RAW on the command line.
const std::vector<std::string> kRawSocketBbs = {"SYNCHRONET"};

}  // namespace

bool TelnetDefault(int comm_type, const std::string& bbs_id) {
  if (comm_type != 2) return false;
  const std::string id = Upper(TrimBlanks(bbs_id));
  for (const std::string& name : kRawSocketBbs) {
    if (!name.empty() && id.compare(0, name.size(), name) == 0) return false;
  }
  return true;
}

CallerLineChoice ChooseCallerLine(const DoorSettings& settings, const SessionRecord& session,
                                  int telnet_switch) {
  CallerLineChoice choice;
  choice.utf8 = settings.Utf8Output;
  if (settings.LocalStart) {
    choice.kind = CallerLineKind::kLocalConsole;
    return choice;
  }

  const bool door32 = session.DropFileType == kDoor32Sys && session.CommType >= 0;
  const int handle = session.CommHandle;
  if (door32 && session.CommType == 2 && handle > 0) {
    choice.kind = CallerLineKind::kSocket;
    choice.fd = handle;
    choice.telnet =
        telnet_switch >= 0 ? telnet_switch == 1 : TelnetDefault(session.CommType, session.BbsId);
    if (!DescriptorUsable(handle, true, false)) {
      choice.kind = CallerLineKind::kBadHandle;
      choice.problem = "DOOR32.SYS names socket handle " + std::to_string(handle) +
                       ", which is not an open socket of this process";
    }
    return choice;
  }
  if (door32 && (session.CommType == 0 || session.CommType == 2) && handle <= 0) {
    choice.kind = CallerLineKind::kStdio;
    choice.telnet = telnet_switch == 1;
    return choice;
  }
  if (door32 && session.CommType == 1 && handle > 0) {
    choice.kind = CallerLineKind::kSerialFd;
    choice.fd = handle;
    if (!DescriptorUsable(handle, false, true)) {
      choice.kind = CallerLineKind::kBadHandle;
      choice.problem = "DOOR32.SYS names serial handle " + std::to_string(handle) +
                       ", which is not an open serial line of this process";
    }
    return choice;
  }

  if (settings.UseFossil == 1) {
    choice.kind = CallerLineKind::kStdio;
    choice.telnet = telnet_switch == 1;
    return choice;
  }
  if (session.LocalMode == 1) {
    choice.kind = CallerLineKind::kNobody;
    return choice;
  }
  choice.kind = CallerLineKind::kSerialPort;
  choice.port = session.ComPort;
  choice.irq = settings.ComIrq;
  return choice;
}

}  // namespace gabline
