#pragma once
// Tells the user that a wake watch (the wake button, the wake modifier keys) cannot be
// watched: the reason, that this wake opens no wheel until then, and that Kestavon keeps
// trying. Shown from the event loop, since the alert runs a loop of its own and the
// failure may come while the program starts.
#include <QObject>
#include <QString>

#include <functional>

using WakeFailureAlert = std::function<void(const QString &title, const QString &text)>;

inline void showWakeWatchFailure(QObject *context, const WakeFailureAlert &show, const QString &title,
                                 const QString &reason, const QString &wakeName)
{
    const QString text = reason + QStringLiteral("\n在此之前%1不会打开轮盘；Kestavon 会自动重试。").arg(wakeName);
    QMetaObject::invokeMethod(
        context, [show, title, text] {
            if (show)
                show(title, text);
        },
        Qt::QueuedConnection);
}
