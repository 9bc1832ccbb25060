#pragma once
// The application whose window is active: its process id, its window class and its
// application id (the desktop-file id when one matches the class, else the class itself;
// this is what stored profiles call the bundle identifier).

#include <QString>
#include <QtGlobal>

struct FrontApplicationInfo
{
    qint64 pid = 0;            // 0 when the window does not say
    QString windowClass;       // WM_CLASS class part ("XTerm")
    QString windowInstance;    // WM_CLASS instance part ("xterm")
    QString applicationId;     // desktop-file id or window class; empty when neither is known
    QString displayName;       // the desktop file's Name, else the window class
    quint64 windowId = 0;      // the active X11 window
    bool isOwnProcess = false; // the window belongs to this process

    bool operator==(const FrontApplicationInfo &) const = default;
};
