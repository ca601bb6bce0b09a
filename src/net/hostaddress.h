#pragma once

#include <QString>

#include <netinet/in.h>

namespace HostAddress {

// The address a host text names without asking the resolver: "localhost" in
// any case is 127.0.0.1, and four "."-separated decimal parts 0..255 are
// that address (never read as octal or hexadecimal). False for anything else.
bool literal(const QString &host, in_addr *out);

// literal(), else the system's resolver, first IPv4 address. Throws
// ESocketError with the socket error message when the look-up fails. The
// look-up has no time limit of its own, but the session's end (SessionEnd)
// stops the wait for it at once, and it then fails as an unknown host does.
in_addr resolve(const QString &host);

} // namespace HostAddress
