#pragma once
#include <QVariantMap>

// The program's information dictionary: its name, version and service addresses, fixed
// at compile time under their stored key names ("CFBundleShortVersionString",
// "CFBundleVersion", "CFBundleDisplayName", "CFBundleName", and the service base URLs
// "KestavonNoticeAPIBaseURL" / "KestavonAccountAPIBaseURL" when the build sets them).
class BundleInfo
{
public:
    static QVariantMap mainBundleInfoDictionary();
};
