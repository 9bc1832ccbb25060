#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

#include "online/InAppNoticeType.h"

// One notice as the notice service publishes it. Its texts come from the network and are
// only ever shown as plain text; its addresses are kept as received and opened only when
// the user clicks for it.
struct InAppNotice
{
    QString id;
    InAppNoticeType noticeType = InAppNoticeType::Notice;
    QString title;
    QString summary;
    QString body;
    QString targetVersion;
    QString targetBuild;
    std::optional<QUrl> downloadUrl;
    std::optional<QUrl> appcastUrl;
    std::optional<QUrl> releaseNotesUrl;
    bool shouldPopup = false;
    bool isPublished = false;
    std::optional<qint64> publishedAt;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool operator==(const InAppNotice &) const = default;

    bool isUpdate() const { return noticeType == InAppNoticeType::Update; }
    // targetVersion "#" targetBuild, both verbatim ("2.1#305"; "#" when both are empty).
    QString updateKey() const;

    // Decodes one notice; none with a reason in *error when a required key is missing or
    // null, or a key holds a value of the wrong type (the three addresses excepted: a
    // missing, null, non-text, blank or unparseable address is simply none).
    static std::optional<InAppNotice> fromJson(const QJsonValue &value, QString *error = nullptr);
    // The same keys; the addresses and publishedAt are left out when none.
    QJsonObject toJson() const;
};
