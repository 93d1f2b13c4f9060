// Opening a TCP connection to a host and port within a time limit, for the
// bridge's IRC link.
#pragma once

#include <string>

#include "sys/status.h"

namespace gabline {

// Resolves `host` and connects to `port`, trying each address in turn,
// within `timeout_ms`. The connected, non-blocking socket goes to `fd` (-1
// on a failure, which the status tells: that of the last address tried).
Status TcpConnect(const std::string& host, int port, int timeout_ms, int& fd);

}  // namespace gabline
