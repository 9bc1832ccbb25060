#pragma once
#include <QString>

#include <optional>

// The kind of a notice: an announcement, or an update that names a version.
enum class InAppNoticeType { Notice, Update };

// "notice" or "update".
QString rawValue(InAppNoticeType type);
// Exactly "notice" or "update" (no other spelling); none otherwise.
std::optional<InAppNoticeType> inAppNoticeTypeFromRaw(const QString &raw);
