/*
 * Checks how a service's base address is chosen and turned into a request address. Text is trimmed
 * and loses its trailing slashes, or is refused; the first source with a usable value wins, in the
 * order environment, stored defaults, info map. A path is then put on the result only when the
 * address is https or plain http to this machine. The tests hand in every source themselves and
 * send no request.
 */
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "model/UserDefaults.h"
#include "online/ServiceBaseURL.h"

TEST(ServiceBaseURL, NormalisesOrRejects)
{
    struct Case
    {
        // No value here stands for a source that is not set, which must come out like one holding
        // only blanks or slashes.
        std::optional<QString> in;
        std::optional<QString> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("/"), std::nullopt},
        {QStringLiteral("///"), std::nullopt},
        {QStringLiteral("  https://api.example.test/  \n"), QStringLiteral("https://api.example.test")},
        {QStringLiteral("https://api.example.test//"), QStringLiteral("https://api.example.test")},
        {QStringLiteral("http://[::1"), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto url = normalizedBaseURL(c.in);
        // A refusal where an address is expected becomes an empty string through value_or, so the
        // row fails as a comparison instead of reading an empty optional.
        if (!c.out)
            EXPECT_FALSE(url.has_value()) << c.in.value_or("<none>").toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()).toString(), *c.out);
    }
}

TEST(ServiceBaseURL, ChainTakesTheFirstUsableSource)
{
    // Declared before the settings so that it is destroyed after them: QSettings writes pending
    // changes when it goes, and its directory must still exist.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults(UserDefaults::open(dir.path() + "/k.conf"));
    const ServiceBaseURLChain chain = ServiceBaseURLChain::usageReports();
    // The keys are spelled out because they are an outside contract: under a renamed key, values
    // that users have already set would no longer be found.
    EXPECT_EQ(chain.environmentVariable, QStringLiteral("KESTAVON_ACCOUNT_API_BASE_URL"));
    EXPECT_EQ(chain.defaultsKey, QStringLiteral("kestavon.account.apiBaseURL"));
    EXPECT_EQ(chain.infoKey, QStringLiteral("KestavonAccountAPIBaseURL"));

    // Sources are filled from the weakest to the strongest and none is removed, so each new result
    // shows that the later source overrides the earlier ones. With all of them empty the chain
    // gives nothing, not a built-in default.
    ProcessEnvironment env;
    QVariantMap info;
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), std::nullopt);

    info.insert(chain.infoKey, 42); // not a string: absent
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), std::nullopt);
    info.insert(chain.infoKey, QStringLiteral("https://info.test"));
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), QUrl("https://info.test"));

    defaults->setValue(chain.defaultsKey, QStringLiteral("  https://defaults.test/ "));
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), QUrl("https://defaults.test"));

    env.insert(chain.environmentVariable, QStringLiteral("/"));  // blank source is skipped
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), QUrl("https://defaults.test"));
    env.insert(chain.environmentVariable, QStringLiteral("http://env.test:9000/"));
    EXPECT_EQ(resolveServiceBaseURL(chain, *defaults, env, info), QUrl("http://env.test:9000"));
}

TEST(ServiceBaseURL, DefaultsAndEndpoints)
{
    EXPECT_EQ(defaultServiceAPIBaseURL().scheme(), QStringLiteral("http"));
    EXPECT_EQ(defaultServiceAPIBaseURL().port(), 8787);
    EXPECT_EQ(defaultNoticeAPIBaseURL().port(), 4000);
    EXPECT_EQ(defaultServiceAPIBaseURL().host(), QStringLiteral("127.0.0.1"));
    // The endpoint's path replaces the base's own: /base/path is dropped, while scheme, host and
    // port 8443 stay.
    EXPECT_EQ(endpointURL(QUrl("https://h.test:8443/base/path"), "/v1/analytics/app"),
              QUrl("https://h.test:8443/v1/analytics/app"));
    EXPECT_EQ(ServiceBaseURLChain::notices().environmentVariable,
              QStringLiteral("KESTAVON_NOTICE_API_BASE_URL"));
}

TEST(ServiceBaseURL, OnlyUsableAddressesGetEndpoints)
{
    struct Case
    {
        const char *base;
        const char *endpoint;   // nullptr: refused
    } cases[] = {
        {"localhost:8787", nullptr},                      // no scheme and host, not guessed at
        {"127.0.0.1:4000", nullptr},
        {"api.example.test", nullptr},
        {"http://notices.example.test", nullptr},         // plain http leaves the machine
        {"http://10.0.0.8:4000", nullptr},
        {"ftp://127.0.0.1:21", nullptr},
        {"file:///tmp/notices", nullptr},
        {"https:///path-only", nullptr},
        {"http://127.0.0.1:4000", "http://127.0.0.1:4000/api/notices"},
        {"http://127.8.9.10:4000", "http://127.8.9.10:4000/api/notices"},
        {"http://localhost:4000/base/path", "http://localhost:4000/api/notices"},
        {"http://[::1]:4000", "http://[::1]:4000/api/notices"},
        // The unspecified addresses reach this machine too.
        {"http://0.0.0.0:4000", "http://0.0.0.0:4000/api/notices"},
        {"http://[::]:4000", "http://[::]:4000/api/notices"},
        {"http://[::ffff:0.0.0.0]:4000", "http://[::ffff:0.0.0.0]:4000/api/notices"},
        {"http://0.0.0.7:4000", nullptr},
        // A name under localhost is this machine too: it is never looked up elsewhere.
        {"http://notices.localhost:4000", "http://notices.localhost:4000/api/notices"},
        {"http://localhost.example.test:4000", nullptr},
        {"https://notices.example.test", "https://notices.example.test/api/notices"},
        {"HTTPS://Notices.Example.Test:8443/v2", "https://notices.example.test:8443/api/notices"},
    };
    for (const Case &c : cases) {
        const auto normalised = normalizedBaseURL(QString::fromLatin1(c.base));
        if (!normalised) {   // not even a URL: refused before any request, too
            EXPECT_EQ(c.endpoint, nullptr) << c.base;
            continue;
        }
        // Both steps run in turn, and a refusal by either satisfies a nullptr row, so the table
        // does not fix which one refuses.
        const auto url = serviceEndpointURL(*normalised, QStringLiteral("/api/notices"));
        if (!c.endpoint)
            EXPECT_FALSE(url.has_value()) << c.base << " gave " << url.value_or(QUrl()).toString().toStdString();
        else
            EXPECT_EQ(url.value_or(QUrl()), QUrl(QString::fromLatin1(c.endpoint))) << c.base;
    }
}
