/*
 * Turns one notice from JSON into an InAppNotice and back. Reading goes through a small helper
 * that checks one key at a time, writes into the notice being built and, on the first bad value,
 * leaves a reason for the caller. The checks are chained, so nothing after that key is read and no
 * partly filled notice gets out. Links are the exception: a bad one is dropped and the notice is
 * kept. Writing leaves out the optional fields that are unset, which reading accepts as absent.
 */
#include "online/InAppNotice.h"

namespace {

// Reads one key; false (with the reason) when the value has the wrong type, or is
// missing or null where the key is required.
class Reader
{
public:
    Reader(const QJsonObject &object, QString *error)
        : m_object(object)
        , m_error(error)
    {
    }

    // An optional key that is missing or null leaves out untouched, so the caller's default
    // stands. An empty string counts as present, even where the key is required.
    bool text(const char *key, QString &out, bool required)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return !required || fail(key, "is missing");
        if (!v.isString())
            return fail(key, "is not a string");
        out = v.toString();
        return true;
    }

    bool flag(const char *key, bool &out)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isBool())
            return fail(key, "is not a boolean");
        out = v.toBool();
        return true;
    }

    // A whole number that fits 64 bits; present tells whether the key held one.
    bool integer(const char *key, qint64 &out, bool &present, bool required)
    {
        present = false;
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return !required || fail(key, "is missing");
        // toInteger gives its fallback for a fractional or out-of-range number, so two
        // different fallbacks agree only on a true integer.
        const qint64 a = v.toInteger(0);
        // 2.5 gives 0 here and 1 there, and is refused; 7 gives 7 both times.
        const qint64 b = v.toInteger(1);
        if (!v.isDouble() || a != b)
            return fail(key, "is not an integer");
        out = a;
        present = true;
        return true;
    }

    // Has no way to report an error: a wrong type, blank text or a malformed address all come back
    // as nullopt, the same as a missing key.
    std::optional<QUrl> lenientURL(const char *key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isString())
            return std::nullopt;
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }

    // Returns false in every case, so that a check can report and give up in one return statement.
    // The error pointer may be null.
    bool fail(const char *key, const char *what)
    {
        if (m_error)
            *m_error = QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(what));
        return false;
    }

private:
    // Held by reference: the object must outlive the reader.
    const QJsonObject &m_object;
    QString *m_error;
};

} // namespace

QString InAppNotice::updateKey() const
{
    // The separator keeps the parts apart: "1.2" with "34" gives "1.2#34" and "1.23" with "4"
    // gives "1.23#4", where plain joining would make both "1.234".
    return targetVersion + QLatin1Char('#') + targetBuild;
}

std::optional<InAppNotice> InAppNotice::fromJson(const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("a notice is not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    Reader r(o, error);
    InAppNotice n;
    QString type;
    bool present = false;
    bool hasCreatedAt = false;
    bool hasUpdatedAt = false;
    qint64 publishedAt = 0;
    if (!r.text("id", n.id, true) || !r.text("noticeType", type, true))
        return std::nullopt;
    const auto kind = inAppNoticeTypeFromRaw(type);
    if (!kind) {
        r.fail("noticeType", "is neither \"notice\" nor \"update\"");
        return std::nullopt;
    }
    n.noticeType = *kind;
    // The order of the keys decides which fault is reported when there are several.
    if (!r.text("title", n.title, true) || !r.text("summary", n.summary, false)
        || !r.text("body", n.body, true) || !r.text("targetVersion", n.targetVersion, false)
        || !r.text("targetBuild", n.targetBuild, false) || !r.flag("shouldPopup", n.shouldPopup)
        || !r.flag("isPublished", n.isPublished)
        || !r.integer("publishedAt", publishedAt, present, false)
        || !r.integer("createdAt", n.createdAt, hasCreatedAt, true)
        || !r.integer("updatedAt", n.updatedAt, hasUpdatedAt, false))
        return std::nullopt;
    // Left unset when the key is missing or null, so that no date stays distinct from a date of 0.
    if (present)
        n.publishedAt = publishedAt;
    // createdAt is required, so it has been read by now and can stand in.
    if (!hasUpdatedAt)
        n.updatedAt = n.createdAt;
    n.downloadUrl = r.lenientURL("downloadUrl");
    n.appcastUrl = r.lenientURL("appcastUrl");
    n.releaseNotesUrl = r.lenientURL("releaseNotesUrl");
    return n;
}

QJsonObject InAppNotice::toJson() const
{
    // These keys are written even when their text is empty.
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("noticeType"), rawValue(noticeType)},
        {QStringLiteral("title"), title},
        {QStringLiteral("summary"), summary},
        {QStringLiteral("body"), body},
        {QStringLiteral("targetVersion"), targetVersion},
        {QStringLiteral("targetBuild"), targetBuild},
        {QStringLiteral("shouldPopup"), shouldPopup},
        {QStringLiteral("isPublished"), isPublished},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
    };
    if (downloadUrl)
        o.insert(QStringLiteral("downloadUrl"), downloadUrl->toString());
    if (appcastUrl)
        o.insert(QStringLiteral("appcastUrl"), appcastUrl->toString());
    if (releaseNotesUrl)
        o.insert(QStringLiteral("releaseNotesUrl"), releaseNotesUrl->toString());
    if (publishedAt)
        o.insert(QStringLiteral("publishedAt"), *publishedAt);
    return o;
}
