/*
 * Works out which web service address a client talks to and turns it into request URLs. A chain
 * names three settings, which are read in order and cleaned by one shared parser; the built-in
 * loopback addresses stand apart and are not part of that lookup. Parsing and permission are
 * separate steps: a resolved base may still be refused when an endpoint is built from it.
 */
#include "online/ServiceBaseURL.h"

#include <QProcessEnvironment>
#include <QtGlobal>

#include "online/ThisMachineHost.h"

ServiceBaseURLChain ServiceBaseURLChain::notices()
{
    return {QStringLiteral("KESTAVON_NOTICE_API_BASE_URL"),
            QStringLiteral("kestavon.notice.apiBaseURL"),
            QStringLiteral("KestavonNoticeAPIBaseURL")};
}

ServiceBaseURLChain ServiceBaseURLChain::usageReports()
{
    return {QStringLiteral("KESTAVON_ACCOUNT_API_BASE_URL"),
            QStringLiteral("kestavon.account.apiBaseURL"),
            QStringLiteral("KestavonAccountAPIBaseURL")};
}

std::optional<QUrl> normalizedBaseURL(const std::optional<QString> &text)
{
    QString s = text.value_or(QString()).trimmed();
    int start = 0;
    int end = s.size();
    // The bounds keep an all-slash text in range: for "///" start reaches 3, the second loop does
    // not run, and the empty middle gives none.
    while (start < end && s.at(start) == QLatin1Char('/'))
        ++start;
    while (end > start && s.at(end - 1) == QLatin1Char('/'))
        --end;
    s = s.mid(start, end - start);
    if (s.isEmpty())
        return std::nullopt;
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> resolveServiceBaseURL(const ServiceBaseURLChain &chain,
                                          const QSettings &defaults,
                                          const ProcessEnvironment &environment,
                                          const QVariantMap &info)
{
    // A variable that is set but blank, only slashes or unparsable does not end the search; the
    // next source is tried.
    if (environment.contains(chain.environmentVariable)) {
        if (auto url = normalizedBaseURL(environment.value(chain.environmentVariable)))
            return url;
    }
    const QVariant stored = defaults.value(chain.defaultsKey);
    // Only a real string counts: a stored number or list is passed over, not converted to text.
    if (stored.isValid() && stored.typeId() == QMetaType::QString) {
        if (auto url = normalizedBaseURL(stored.toString()))
            return url;
    }
    const QVariant fromInfo = info.value(chain.infoKey);
    if (fromInfo.isValid() && fromInfo.typeId() == QMetaType::QString)
        return normalizedBaseURL(fromInfo.toString());
    return std::nullopt;
}

namespace {
QUrl urlFromLiteral(const char *literal)
{
    // A literal that does not parse ends the process here, so callers of the defaults need no
    // error path.
    const QUrl url(QString::fromLatin1(literal), QUrl::StrictMode);
    if (!url.isValid())
        qFatal("built-in service URL does not parse: %s", literal);
    return url;
}
} // namespace

const QUrl &defaultServiceAPIBaseURL()
{
    static const QUrl url = urlFromLiteral("http://127.0.0.1:8787");
    return url;
}

const QUrl &defaultNoticeAPIBaseURL()
{
    static const QUrl url = urlFromLiteral("http://127.0.0.1:4000");
    return url;
}

QUrl endpointURL(const QUrl &base, const QString &absolutePath)
{
    return base.resolved(QUrl(absolutePath));
}

bool isUsableServiceBaseURL(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isThisMachineHost(base.host());
}

std::optional<QUrl> serviceEndpointURL(const QUrl &base, const QString &absolutePath)
{
    if (!isUsableServiceBaseURL(base))
        return std::nullopt;
    const QUrl url = endpointURL(base, absolutePath);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

ProcessEnvironment currentProcessEnvironment()
{
    // A snapshot: later changes to the environment do not show in it, and its keys are matched
    // case-sensitively on every platform.
    ProcessEnvironment env;
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    const QStringList keys = sys.keys();
    for (const QString &k : keys)
        env.insert(k, sys.value(k));
    return env;
}
