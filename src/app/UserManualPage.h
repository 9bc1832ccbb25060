#pragma once
#include <QList>
#include <QString>
#include <QStringList>

enum class UserManualMediaKind { Image, Video };

// One page of the user manual.
struct UserManualPage
{
    QString id;
    QString title;
    QString body;          // paragraphs separated by line feeds
    QStringList bullets;
    QString mediaResourceName;
    UserManualMediaKind mediaKind = UserManualMediaKind::Image;
    QString mediaAccessibilityLabel;
    bool showsLiveWakeGestures = false;
    bool showsOpenAccessibilityButton = false;
    bool showsOfficialWebsiteLink = false;

    // The five pages, in order.
    static const QList<UserManualPage> &pages();
    // The body split at line feeds, each piece trimmed, empty pieces dropped.
    QStringList paragraphs() const;
    // The resource path of the medium (":/manual/<name>.webm" or ".png").
    QString mediaResourcePath() const;
};
