#include "ui/WindowPresenter.h"

#include "ui/ActivationPolicy.h"

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

struct KeptInFront
{
    QPointer<QWidget> window;
    QPointer<QWidget> owner;
    WindowPresenter::OwnerHint hint;
};

// The windows kept in front of others, the latest kept last.
QList<KeptInFront> &keptInFront()
{
    static QList<KeptInFront> list;
    return list;
}

const KeptInFront *entryOf(const QWidget *window)
{
    for (const KeptInFront &entry : keptInFront())
        if (entry.window == window && entry.owner)
            return &entry;
    return nullptr;
}

bool onScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

void giveHint(const KeptInFront &entry)
{
    if (entry.hint && entry.window && entry.owner && entry.window->isVisible())
        entry.hint(entry.window, entry.owner);
}

} // namespace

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
    if (const KeptInFront *entry = entryOf(window))
        giveHint(*entry);
    ActivationPolicy::shared().activateApplication();
    window->raise();
    window->activateWindow();
    ActivationPolicy::shared().updateActivationPolicy(nullptr);
}

void WindowPresenter::keepInFrontOf(QWidget *window, QWidget *owner, OwnerHint hint)
{
    if (!window || !owner || window == owner)
        return;
    QList<KeptInFront> &list = keptInFront();
    list.removeIf([window](const KeptInFront &entry) { return !entry.window || entry.window == window; });
    list.append({window, owner, std::move(hint)});
    giveHint(list.last());
}

QWidget *WindowPresenter::ownerOf(QWidget *window)
{
    const KeptInFront *entry = entryOf(window);
    return entry ? entry->owner.data() : nullptr;
}

QWidget *WindowPresenter::windowInFront(QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *owner = ownerOf(window);
    if (!owner)
        owner = window;
    const QList<KeptInFront> &list = keptInFront();
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (it->owner == owner && onScreen(it->window))
            return it->window;
    return owner;
}

void WindowPresenter::raiseGroup(QWidget *window)
{
    if (!window)
        return;
    QWidget *owner = ownerOf(window);
    if (!owner)
        owner = window;
    owner->raise();
    // Its sheets and alerts, which the window manager keeps above it; without one, a raise
    // of the owner alone would bury them.
    for (QObject *child : owner->children()) {
        auto *dialog = qobject_cast<QWidget *>(child);
        if (dialog && dialog->isWindow() && dialog->isVisible())
            dialog->raise();
    }
    for (const KeptInFront &entry : keptInFront())
        if (entry.owner == owner && entry.window && entry.window->isVisible())
            entry.window->raise();
}

void WindowPresenter::renewOwnerHints(QWidget *owner)
{
    if (!owner)
        return;
    for (const KeptInFront &entry : keptInFront())
        if (entry.owner == owner)
            giveHint(entry);
}
