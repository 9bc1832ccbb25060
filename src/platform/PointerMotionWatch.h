#pragma once
// Reports pointer movement anywhere on the desktop (also while buttons are held), for the
// modifier-drag wake. Main thread only.

#include "platform/PlatformResult.h"

#include <QObject>
#include <QPointF>

class PointerMotionWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PointerMotionWatch() override = default;

    // Starts reporting moves through moved(). Idempotent.
    virtual PlatformResult start() = 0;
    // Stops reporting. Idempotent.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    // The pointer moved; position in global logical coordinates.
    void moved(QPointF position);
    // Watching ended because the display connection was lost.
    void watchFailed(const QString &message);
};
