#pragma once
#include <QHash>
#include <QSettings>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Which web service the online parts talk to. Each client reads one chain of settings:
// an environment variable, then a user-defaults string, then an information-dictionary
// string; the first that yields a usable URL wins, else the client uses its loopback
// development default.
struct ServiceBaseURLChain
{
    QString environmentVariable;
    QString defaultsKey;
    QString infoKey;

    static ServiceBaseURLChain notices();       // "KESTAVON_NOTICE_API_BASE_URL", ...
    static ServiceBaseURLChain usageReports();  // "KESTAVON_ACCOUNT_API_BASE_URL", ...
};

using ProcessEnvironment = QHash<QString, QString>;

std::optional<QUrl> resolveServiceBaseURL(const ServiceBaseURLChain &chain,
                                          const QSettings &defaults,
                                          const ProcessEnvironment &environment,
                                          const QVariantMap &info);

// Trims blanks and every "/" at both ends; empty gives none, else the parsed URL.
std::optional<QUrl> normalizedBaseURL(const std::optional<QString> &text);

// Loopback development defaults: port 8787 for the usage reports, 4000 for notices.
const QUrl &defaultServiceAPIBaseURL();
const QUrl &defaultNoticeAPIBaseURL();

// The endpoint path resolved against the base URL as an absolute-path reference: the
// base's scheme, host and port stay, its own path is replaced.
QUrl endpointURL(const QUrl &base, const QString &absolutePath);

// Whether requests may go to this base URL: it has a scheme and a host, and it is https,
// or plain http to a host of this machine (isThisMachineHost: 127.0.0.0/8, ::1, 0.0.0.0,
// ::, localhost and the names under it). "localhost:8787" has no host (it reads as the
// scheme "localhost") and is refused, never guessed at; plain http to any other host is
// refused so that nothing leaves the machine unencrypted.
bool isUsableServiceBaseURL(const QUrl &base);
// endpointURL of a usable base URL; none for a base URL that is not usable.
std::optional<QUrl> serviceEndpointURL(const QUrl &base, const QString &absolutePath);

// The environment of this process as a map.
ProcessEnvironment currentProcessEnvironment();
