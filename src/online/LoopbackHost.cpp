#include "online/LoopbackHost.h"

bool isLocalhostName(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"));
}

bool isLoopbackHost(const QString &host)
{
    if (isLocalhostName(host))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QList<QHostAddress> localhostAddresses()
{
    // IPv6 first, as curl has it; a service that listens on one of them only is reached
    // at once on the other (a refused attempt hands over without a wait).
    return {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)};
}
