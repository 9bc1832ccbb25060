/*
 * Converts open targets to and from their stored names through a table indexed by enum value.
 */
#include "model/QuickOpenTarget.h"

namespace {
// Keep the enum's order: folder is 1 and reads "folder". A new name also needs the loop bound
// below raised.
const char *const kTargetNames[] = {"app", "folder", "file"};
}

QString QuickOpenTarget::rawValue() const
{
    return QString::fromLatin1(kTargetNames[m_value]);
}

std::optional<QuickOpenTarget> QuickOpenTarget::fromRawValue(QStringView raw)
{
    for (int i = 0; i < 3; ++i) {
        if (raw == QLatin1String(kTargetNames[i]))
            return QuickOpenTarget(static_cast<Value>(i));
    }
    return std::nullopt;
}

const QList<QuickOpenTarget> &QuickOpenTarget::allCases()
{
    static const QList<QuickOpenTarget> all = {app, folder, file};
    return all;
}
