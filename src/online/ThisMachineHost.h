#pragma once
#include <QHostAddress>
#include <QList>
#include <QString>

// This machine's own hosts: every address a connection from here reaches this machine
// by, and the name "localhost" with every name under it ("app.localhost"), in any case
// and with or without a final dot, as browsers and curl take it. The addresses are the
// loopback ones (127.0.0.0/8, ::1) and the unspecified ones (0.0.0.0, ::), which Linux
// connects to 127.0.0.1 and ::1, each also written as IPv6 (::ffff:127.0.0.1,
// ::ffff:0.0.0.0), and an IPv4 one with a final dot as well ("127.0.0.1.", which
// browsers read as the address and a proxy would look up as a name). A localhost name is never asked of the resolver: it stands for ::1
// and 127.0.0.1, so that no answer from elsewhere can send it away from this machine.
// Requests to these hosts always go direct, whatever proxy is set; plain http goes
// nowhere else, and a redirect from elsewhere never leads to them.

// A host as a URL gives it (an IPv6 address without brackets).
bool isThisMachineHost(const QString &host);
// An address of this machine as above (not its LAN addresses, which are not told from
// a host elsewhere).
bool isThisMachineAddress(const QHostAddress &address);
// The address a host spells, as a URL gives it (an IPv6 address without brackets, an
// IPv4 address in any form Qt reads, with or without one final dot); null for a name.
QHostAddress hostAddress(const QString &host);
// "localhost" or a name under it.
bool isLocalhostName(const QString &host);
// What a localhost name stands for, in the order it is tried.
QList<QHostAddress> localhostAddresses();
