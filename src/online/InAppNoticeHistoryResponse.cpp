/*
 * Turns the body of a history answer into a list of notices, all or nothing: the first entry that
 * fails ends the decoding, so a caller does not get a shortened list.
 */
#include "online/InAppNoticeHistoryResponse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<InAppNoticeHistoryResponse> InAppNoticeHistoryResponse::decode(const QByteArray &body,
                                                                             QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    // A syntax error gives a null document and the parser's own message. A body such as [1] parses
    // well but is an array, so it fails with "not an object".
    if (!doc.isObject()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonValue list = doc.object().value(QStringLiteral("notices"));
    if (!list.isArray()) {
        if (error)
            *error = QStringLiteral("\"notices\" is missing or not a list");
        return std::nullopt;
    }
    InAppNoticeHistoryResponse response;
    for (const QJsonValue &item : list.toArray()) {
        auto notice = InAppNotice::fromJson(item, error);
        if (!notice)
            return std::nullopt;
        response.notices.append(*notice);
    }
    return response;
}
