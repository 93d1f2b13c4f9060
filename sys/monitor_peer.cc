/*
 * Decides whether the process behind a monitor socket is accepted, going by user ids the kernel
 * reports and not by anything the peer sends, and replaces control bytes in text meant for a
 * terminal.
 */
#include "sys/monitor_peer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace gabline {

bool MonitorTrustsPeer(int64_t peer_uid, int64_t monitor_uid, int64_t dir_owner) {
  if (peer_uid == monitor_uid || peer_uid == 0) return true;
  return monitor_uid == 0 && peer_uid == dir_owner;
}

Status CheckMonitorPeer(int fd, const std::string& dir, const std::string& name) {
  const std::string base = dir.empty() ? std::string(".") : dir;
  struct stat dir_st {};
  if (stat(base.c_str(), &dir_st) != 0) {
    return Status::Failure("the door directory cannot be read", errno);
  }
  struct stat st {};
  // lstat does not follow links, so a link fails S_ISSOCK even when it leads to a real socket.
  if (lstat((base + "/" + name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
    return Status::Failure(name + " is not a socket");
  }
  struct ucred peer {};
  socklen_t len = sizeof peer;
  // The descriptor must already be connected, or there is no peer whose ids the kernel could
  // report.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || len != sizeof peer) {
    return Status::Failure("the process behind " + name + " cannot be told");
  }
  if (!MonitorTrustsPeer(peer.uid, geteuid(), dir_st.st_uid)) {
    return Status::Failure(name + " is served by another account (uid " + std::to_string(peer.uid) +
                           ")");
  }
  return Status();
}

bool MonitorMayAct(const std::string& dir) {
  if (geteuid() == 0) return true;
  struct stat st {};
  return stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && st.st_uid == geteuid();
}

std::string TerminalSafe(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    // This needs the unsigned value: as a signed char, 0xE9 would be negative, count as below 32
    // and be replaced.
    if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) c = '?';
  }
  return out;
}

}  // namespace gabline
