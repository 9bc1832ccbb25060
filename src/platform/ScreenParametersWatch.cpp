/*
 * Funnels the screen signals of Qt into noteChange(), which folds a burst of them into one queued
 * changed().
 */
#include "platform/ScreenParametersWatch.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

ScreenParametersWatch::ScreenParametersWatch(QObject *parent) : QObject(parent)
{
    // Without a QGuiApplication the cast gives null and this watch stays silent for good, so the
    // application must exist first.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        noteChange();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &ScreenParametersWatch::noteChange);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenParametersWatch::noteChange);
    // Screens already present cause no screenAdded, so they are connected here.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void ScreenParametersWatch::watchScreen(QScreen *screen)
{
    // The connections end with the screen.
    connect(screen, &QScreen::geometryChanged, this, &ScreenParametersWatch::noteChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenParametersWatch::noteChange);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &ScreenParametersWatch::noteChange);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenParametersWatch::noteChange);
    connect(screen, &QScreen::orientationChanged, this, &ScreenParametersWatch::noteChange);
}

void ScreenParametersWatch::noteChange()
{
    // If geometryChanged and availableGeometryChanged arrive together, the first queues the call
    // and the second returns here.
    if (m_pending)
        return;
    m_pending = true;
    QPointer<ScreenParametersWatch> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // Cleared before emitting, so a screen change during a listener's slot queues another
            // changed() instead of being lost.
            self->m_pending = false;
            Q_EMIT self->changed();
        },
        Qt::QueuedConnection);
}
