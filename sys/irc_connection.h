// The bridge's connection to an IRC server: one stream of text lines each
// way, over plain TCP or TLS. Nothing here waits on the server once the
// connection is open: lines to send are queued and written as the socket
// takes them, lines received are handed over as they complete, so a slow
// or silent server can only make the queue grow, never stall the caller.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sys/status.h"
#include "sys/wait_handle.h"

namespace gabline {

// Where the bridge connects and how.
struct IrcEndpoint {
  std::string host;
  int port = 6667;
  bool tls = false;
  // PEM file of the certificate authorities to trust; empty: the system's.
  std::string ca_file;
  // How long opening the connection (and the TLS handshake) may take.
  int open_timeout_ms = 10000;
};

class IrcConnection {
 public:
  virtual ~IrcConnection() = default;
  // Connects (and for TLS checks the server's certificate against the
  // trusted authorities and the host name).
  virtual Status Open() = 0;
  // What to wait on; no handle when not open.
  virtual WaitHandle Handle() const = 0;
  // Queues one line; CR LF is added. Never blocks.
  virtual void SendLine(const std::string& line) = 0;
  // Writes what the socket takes of the queued bytes without blocking. A
  // failure is the link's.
  virtual Status Flush() = 0;
  // Bytes queued and not yet written.
  virtual size_t Unsent() const = 0;
  // Reads what has arrived without blocking and appends every complete
  // line (CR LF removed) to `lines`. A failure: the server closed the link
  // or it failed; lines read before that are kept.
  virtual Status Receive(std::vector<std::string>& lines) = 0;
  virtual void Close() = 0;
};

// Makes the back end the endpoint asks for (TLS or plain TCP), not yet open.
std::unique_ptr<IrcConnection> MakeIrcConnection(const IrcEndpoint& endpoint);

}  // namespace gabline
