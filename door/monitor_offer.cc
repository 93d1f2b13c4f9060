/*
 * Connects a running session to its node's sockets: the sysop monitor, the wake socket and the
 * message socket. Each offer needs the node lock's descriptor, so the lock has to be taken first;
 * a socket that cannot be opened costs a log line and the session goes on. The monitor server
 * calls back into NodeStatus and CarrierGone, with the door captured by reference, so the door
 * must outlive it.
 */
#include "door/monitor_offer.h"

#include "display/status_line.h"
#include "door/terminal_io.h"
#include "session/sysop_log.h"
#include "sys/monitor_server.h"

namespace gabline {
namespace {

constexpr int32_t kSecondsPerDay = 24 * 3600;

// Seconds since the caller's last key; an idle spell across midnight
// counts across it.
int IdleSeconds(Door& door) {
  const int32_t last = door.input.LastKeyTime;
  // Zero or less counts as no key yet, which gives no idle time. Across midnight, a key at 86390
  // and a clock at 20 give -86370, and adding a day makes it 30 seconds.
  if (last < 1) return 0;
  int32_t idle = SecondsSinceMidnight(door) - last;
  if (idle < 0) idle += kSecondsPerDay;
  return int(idle);
}

}  // namespace

MonitorStatus NodeStatus(Door& door) {
  // Runs before the fields are copied, so that TimeLeftNow is current.
  UpdateTimeCounters(door);
  const SessionRecord& s = door.session;
  MonitorStatus status{s.NodeNumber, s.TimeLeftNow, s.UserName, s.UserCity,
                       door.settings.ProgramName + door.settings.ProgramVersion};
  status.extended = true;
  // The door's end, whatever the caller was doing.
  status.activity = uint8_t(door.ending ? NodeActivity::kLeaving : door.activity);
  status.idle_seconds = IdleSeconds(door);
  status.line = uint8_t(door.line_type);
  status.ansi = s.AnsiOn != 0;
  status.utf8 = door.settings.Utf8Output;
  return status;
}

void OfferMonitor(Door& door) {
  if (door.node_lock_fd < 0) {
    SysopLog(door, "No node lock: the sysop monitor is not offered on this node");
    return;
  }
  auto status = [&door] { return NodeStatus(door); };
  std::unique_ptr<MonitorServer> server;
  if (Status made = MonitorServer::Open(door.door_dir, door.session.NodeNumber, *door.io.console,
                                        *door.io.clock, status, server);
      !made.ok()) {
    SysopLog(door, "The sysop monitor is not offered: " + made.text());
    return;
  }
  // A shell the monitor runs ends early when the caller hangs up.
  server->SetInterruptCheck([&door] { return CarrierGone(door); });
  // The server was opened on the present console and goes on using it, so it takes ownership
  // before it replaces owned_console; otherwise the assignment would destroy that console. The raw
  // io.console pointer is moved last.
  server->Keep(std::move(door.owned_console));
  door.owned_console = std::move(server);
  door.io.console = door.owned_console.get();
}

void OfferWakeSocket(Door& door) {
  if (door.node_lock_fd < 0) return;
  if (Status made = WakeSocket::Open(door.door_dir, door.session.NodeNumber, door.wake);
      !made.ok()) {
    SysopLog(door, "No wake socket: " + made.text());
  }
}

void OfferMessageSocket(Door& door) {
  if (door.node_lock_fd < 0) return;
  if (Status made = MessageSocket::Open(door.door_dir, door.session.NodeNumber, door.messages);
      !made.ok()) {
    SysopLog(door, "No message socket: " + made.text());
  }
}

}  // namespace gabline
