#pragma once
// Tells when the screens change: one added or removed, the primary one moved to another,
// or one resized, moved, rotated or given another pixel density. Qt reports these the
// moment the window system does (RandR on X11), so a listener learns of a change at once
// instead of at its next poll. The changes of one turn of the event loop (a resize moves
// the geometry and the available geometry together) come as one changed(). Main thread.
#include <QObject>

class QScreen;

class ScreenParametersWatch : public QObject
{
Q_OBJECT
public:
    explicit ScreenParametersWatch(QObject *parent = nullptr);

Q_SIGNALS:
    void changed();

private:
    void watchScreen(QScreen *screen);
    void noteChange();

    bool m_pending = false;
};
