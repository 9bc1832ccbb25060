/*
 * Turns a notice kind into its text and back; both directions must keep the same spellings, or a
 * kind would not survive the round trip.
 */
#include "online/InAppNoticeType.h"

QString rawValue(InAppNoticeType type)
{
    return type == InAppNoticeType::Update ? QStringLiteral("update") : QStringLiteral("notice");
}

std::optional<InAppNoticeType> inAppNoticeTypeFromRaw(const QString &raw)
{
    if (raw == QLatin1String("notice"))
        return InAppNoticeType::Notice;
    if (raw == QLatin1String("update"))
        return InAppNoticeType::Update;
    return std::nullopt;
}
