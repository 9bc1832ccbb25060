#pragma once
#include <QHostAddress>
#include <QList>
#include <QString>

// This machine's own hosts, as browsers and curl take them: a loopback address
// (127.0.0.0/8, ::1, an IPv4 loopback address written as IPv6) or the name "localhost"
// and every name under it ("app.localhost"), in any case and with or without a final
// dot. Such a name is never asked of the resolver: it stands for ::1 and 127.0.0.1, so
// that no answer from elsewhere can send it away from this machine. Requests to these
// hosts always go direct, whatever proxy is set; plain http goes nowhere else.

// A host as a URL gives it (an IPv6 address without brackets).
bool isLoopbackHost(const QString &host);
// "localhost" or a name under it.
bool isLocalhostName(const QString &host);
// What a localhost name stands for, in the order it is tried.
QList<QHostAddress> localhostAddresses();
