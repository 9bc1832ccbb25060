/*
 * Decodes the answer for the newest notice and keeps two outcomes apart: a result without a notice
 * means there is none, while no result at all means the body could not be decoded.
 */
#include "online/InAppNoticeLatestResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<InAppNoticeLatestResponse> InAppNoticeLatestResponse::decode(const QByteArray &body,
                                                                           QString *error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (!doc.isObject()) {
        if (error)
            *error = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                             : QStringLiteral("not an object");
        return std::nullopt;
    }
    const QJsonValue v = doc.object().value(QStringLiteral("notice"));
    InAppNoticeLatestResponse response;
    // A missing key reads as undefined; both it and an explicit null are a success, and *error is
    // left alone.
    if (v.isUndefined() || v.isNull())
        return response;
    response.notice = InAppNotice::fromJson(v, error);
    if (!response.notice)
        return std::nullopt;
    return response;
}
