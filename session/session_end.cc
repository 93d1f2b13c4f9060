/*
 * Keeps the reason a call ended in door.end and turns it into one line of the sysop log.
 * NoteSessionEnd stores the reason, SessionEndLine formats it with the session record and chat
 * alias, and LogSessionEnd works out the minutes and passes the text to SysopLog. The reason must
 * be noted before the line is logged, since the line is written once and not amended.
 */
#include "session/session_end.h"

#include "session/sysop_log.h"

namespace gabline {
namespace {

const char* ReasonText(SessionEnd why) {
  switch (why) {
    case SessionEnd::kQuit:
      return "quit";
    case SessionEnd::kInactivity:
      return "inactivity";
    case SessionEnd::kTimeLimit:
      return "time limit";
    case SessionEnd::kCarrierLost:
      return "carrier lost";
    case SessionEnd::kSysopKey:
      return "the sysop's key (F8)";
    case SessionEnd::kRefused:
      return "refused";
    case SessionEnd::kError:
      return "error";
    case SessionEnd::kUnknown:
      break;
  }
  // Reached by kUnknown and by a value outside the enum; with no default case, a compiler can warn
  // about an enumerator left out.
  return "ended";
}

std::string Quoted(const std::string& text, const char* missing) {
  return text.empty() ? missing : "\"" + text + "\"";
}

}  // namespace

void NoteSessionEnd(Door& door, SessionEnd why, const std::string& detail) {
  if (door.end.noted) return;
  door.end.noted = true;
  door.end.why = why;
  door.end.detail = detail;
}

std::string SessionEndLine(const Door& door, int minutes) {
  const SessionRecord& s = door.session;
  std::string line = "Session end: node " + std::to_string(s.NodeNumber) + ", caller " +
                     Quoted(s.UserName, "unknown") + ", alias " +
                     (door.chat_alias_chosen ? Quoted(door.chat_alias, "none") : "not chosen") +
                     ", " + std::to_string(minutes) + (minutes == 1 ? " minute: " : " minutes: ") +
                     ReasonText(door.end.why);
  if (!door.end.detail.empty()) line += " (" + door.end.detail + ")";
  return line;
}

void LogSessionEnd(Door& door) {
  if (door.end.logged) return;
  // Set before the write, so an attempt that throws is not repeated by a later call.
  door.end.logged = true;
  try {
    int minutes = door.io.clock->Now().MinuteOfDay() - door.session.DoorStartMinute;
    // A session that ran past midnight.
    if (minutes < 0) minutes += 24 * 60;
    SysopLog(door, SessionEndLine(door, minutes));
  } catch (...) {
  }
}

}  // namespace gabline
