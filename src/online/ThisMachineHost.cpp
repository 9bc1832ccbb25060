#include "online/ThisMachineHost.h"

bool isLocalhostName(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"));
}

bool isThisMachineAddress(const QHostAddress &address)
{
    // An IPv4 address, or one written as IPv6 (:: among them, as 0.0.0.0).
    bool ipv4 = false;
    const quint32 v4 = address.toIPv4Address(&ipv4);
    return ipv4 ? v4 == 0 || v4 >> 24 == 127 : address.isLoopback();
}

QHostAddress hostAddress(const QString &host)
{
    return QHostAddress(host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host);
}

bool isThisMachineHost(const QString &host)
{
    return isLocalhostName(host) || isThisMachineAddress(hostAddress(host));
}

QList<QHostAddress> localhostAddresses()
{
    // IPv6 first, as curl has it; a service that listens on one of them only is reached
    // at once on the other (a refused attempt hands over without a wait).
    return {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)};
}
