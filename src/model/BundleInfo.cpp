/*
 * Fills a new map on each call with the fixed program name and one entry for each macro the build
 * defines. A key whose macro is undefined is absent rather than empty, so readers must allow for a
 * missing entry.
 */
#include "model/BundleInfo.h"

#include <QString>

QVariantMap BundleInfo::mainBundleInfoDictionary()
{
    QVariantMap info;
    info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Kestavon"));
#ifdef KESTAVON_VERSION
    // QStringLiteral accepts only a string literal, so the macro must expand to quoted text.
    info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(KESTAVON_VERSION));
#endif
#ifdef KESTAVON_BUILD_NUMBER
    info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral(KESTAVON_BUILD_NUMBER));
#endif
#ifdef KESTAVON_DISPLAY_NAME
    info.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral(KESTAVON_DISPLAY_NAME));
#endif
#ifdef KESTAVON_INFO_NOTICE_API_BASE_URL
    info.insert(QStringLiteral("KestavonNoticeAPIBaseURL"),
                QStringLiteral(KESTAVON_INFO_NOTICE_API_BASE_URL));
#endif
#ifdef KESTAVON_INFO_ACCOUNT_API_BASE_URL
    info.insert(QStringLiteral("KestavonAccountAPIBaseURL"),
                QStringLiteral(KESTAVON_INFO_ACCOUNT_API_BASE_URL));
#endif
    return info;
}
