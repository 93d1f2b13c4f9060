/*
 * Judges the process behind a connected socket by what the file system and the kernel report, and
 * masks text before it is shown. The first check that fails fills `why`; on success `why` is left
 * as it was.
 */
#include "sys/monitor_peer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gabline {

bool MonitorTrustsPeer(uid_t peer_uid, uid_t monitor_uid, uid_t dir_owner) {
  if (peer_uid == monitor_uid || peer_uid == 0) return true;
  return monitor_uid == 0 && peer_uid == dir_owner;
}

bool MonitorPeerTrusted(int fd, const std::string& dir, const std::string& name, std::string& why) {
  const std::string base = dir.empty() ? std::string(".") : dir;
  struct stat dir_st {};
  if (stat(base.c_str(), &dir_st) != 0) {
    why = "the door directory cannot be read";
    return false;
  }
  struct stat st {};
  // lstat does not follow links, so a link to a real socket fails S_ISSOCK here, where stat would
  // let it pass.
  if (lstat((base + "/" + name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
    why = name + " is not a socket";
    return false;
  }
  struct ucred peer {};
  socklen_t len = sizeof peer;
  // The kernel supplies these credentials, so the answer does not rest on anything the peer sends.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || len != sizeof peer) {
    why = "the process behind " + name + " cannot be told";
    return false;
  }
  if (!MonitorTrustsPeer(peer.uid, geteuid(), dir_st.st_uid)) {
    why = name + " is served by another account (uid " + std::to_string(peer.uid) + ")";
    return false;
  }
  return true;
}

std::string TerminalSafe(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) c = '?';
  }
  return out;
}

}  // namespace gabline
