#include "ui/WindowPresenter.h"

#include "ui/ActivationPolicy.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void WindowPresenter::centreOnScreen(QWidget *window, QSize frameSize)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect r(QPoint(), frameSize);
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

void WindowPresenter::bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    ActivationPolicy::shared().activateApplication();
    window->raise();
    window->activateWindow();
    ActivationPolicy::shared().updateActivationPolicy(nullptr);
}
