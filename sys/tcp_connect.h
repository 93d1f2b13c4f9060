// Opening a TCP connection to a host and port within a time limit, for the
// bridge's IRC link.
#pragma once

#include <string>

namespace gabline {

// Resolves `host` and connects to `port`, trying each address in turn,
// within `timeout_ms`. Returns a connected, non-blocking socket, or -1
// with the reason in `problem`.
int TcpConnect(const std::string& host, int port, int timeout_ms, std::string& problem);

}  // namespace gabline
