#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

#include "online/InAppNotice.h"

// The answer of GET "/api/notices/latest": {"notice": {...}} or {"notice": null} or {}.
struct InAppNoticeLatestResponse
{
    std::optional<InAppNotice> notice;

    // None with a reason in *error when the body is not a JSON object or the notice does
    // not decode.
    static std::optional<InAppNoticeLatestResponse> decode(const QByteArray &body,
                                                           QString *error = nullptr);
};
