#pragma once
#include <QVariantMap>

// The program's information dictionary: the values that the other desktop read from the
// bundle's property list, fixed at compile time here ("CFBundleShortVersionString",
// "CFBundleVersion", "CFBundleDisplayName", "CFBundleName", and the service base URLs
// "KestavonNoticeAPIBaseURL" / "KestavonAccountAPIBaseURL" when the build sets them).
class BundleInfo
{
public:
    static QVariantMap mainBundleInfoDictionary();
};
