// The bridge's IRC link over TLS, through GnuTLS: the server's certificate
// must chain to a trusted authority (the CA file given, or the system's)
// and name the host connected to, or the connection is refused.
#pragma once

#include <memory>

#include "sys/irc_connection.h"

namespace gabline {

std::unique_ptr<IrcConnection> MakeTlsIrcConnection(const IrcEndpoint& endpoint);

}  // namespace gabline
