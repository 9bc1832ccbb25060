#pragma once
// PointerState on X11: XIQueryPointer on a connection of its own (safe from any thread).

#include "platform/PointerState.h"

#include <QMutex>
#include <QString>

struct _XDisplay;

class X11PointerState : public PointerState
{
public:
    explicit X11PointerState(const QString &displayName = {});
    ~X11PointerState() override;

    QPointF position() const override;
    QList<int> heldButtons() const override;

private:
    bool query(int *x, int *y, QList<int> *buttons) const;

    QString m_displayName;
    mutable QMutex m_mutex;
    mutable _XDisplay *m_dpy = nullptr;
};
