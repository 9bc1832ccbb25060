/*
 * Builds notice objects and wraps them in the compact JSON bodies of two kinds of answer: one
 * notice under "notice", or a list under "notices". An update starts out as a plain notice, so
 * both share the same texts, flags and times.
 */
#pragma once
// Notices as the service sends them, for the online tests.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace noticefix {

inline QJsonObject notice(const QString &id, const QString &type = QStringLiteral("notice"))
{
    // The three times differ, so a test that reads the wrong one gets a wrong number.
    return QJsonObject{
        {"id", id},
        {"noticeType", type},
        {"title", QStringLiteral("标题 ") + id},
        {"summary", QStringLiteral("摘要 ") + id},
        {"body", QStringLiteral("正文 ") + id},
        {"targetVersion", ""},
        {"targetBuild", ""},
        {"shouldPopup", true},
        {"isPublished", true},
        {"publishedAt", 1700000000},
        {"createdAt", 1690000000},
        {"updatedAt", 1695000000},
    };
}

inline QJsonObject update(const QString &id, const QString &version, const QString &build)
{
    QJsonObject o = notice(id, QStringLiteral("update"));
    // These replace the empty strings set by notice(); downloadUrl below is a new key.
    o.insert("targetVersion", version);
    o.insert("targetBuild", build);
    o.insert("downloadUrl", QStringLiteral("https://downloads.example.test/kestavon-") + version);
    return o;
}

inline QByteArray latest(const QJsonObject &n)
{
    return QJsonDocument(QJsonObject{{"notice", n}}).toJson(QJsonDocument::Compact);
}

inline QByteArray history(const QList<QJsonObject> &list)
{
    // Keeps the list's order; an empty list gives an empty array, not a missing key.
    QJsonArray a;
    for (const QJsonObject &n : list)
        a.append(n);
    return QJsonDocument(QJsonObject{{"notices", a}}).toJson(QJsonDocument::Compact);
}

} // namespace noticefix
