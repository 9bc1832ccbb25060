#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "online/InAppNotice.h"

// The answer of GET "/api/notices": {"notices": [...]} in the service's order. The key is
// required, and one notice that does not decode fails the whole answer.
struct InAppNoticeHistoryResponse
{
    QList<InAppNotice> notices;

    static std::optional<InAppNoticeHistoryResponse> decode(const QByteArray &body,
                                                            QString *error = nullptr);
};
