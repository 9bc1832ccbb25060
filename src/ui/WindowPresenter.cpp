#include "ui/WindowPresenter.h"

#include "ui/ActivationPolicy.h"
#include "ui/ApplicationFilters.h"
#include "ui/ScreenRoom.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

struct KeptInFront
{
    QPointer<QWidget> window;
    QPointer<QWidget> owner;
    WindowPresenter::OwnerHint hint;
    bool hinted = false; // the window manager has the hint now
};

// The windows kept in front of others, the latest shown or activated last.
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

// Makes window the latest one kept in front of its owner (the one on top of them).
void makeLatest(QWidget *window)
{
    QList<KeptInFront> &list = keptInFront();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].window == window) {
            if (i + 1 < list.size())
                list.append(list.takeAt(i));
            return;
        }
    }
}

bool onScreen(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

bool isAlert(const QObject *object)
{
    const auto *box = qobject_cast<const QMessageBox *>(object);
    return box && box->isWindow();
}

// The alerts shown, the latest shown last.
QList<QPointer<QWidget>> &shownAlerts()
{
    static QList<QPointer<QWidget>> list;
    list.removeIf([](const QPointer<QWidget> &alert) { return !alert || !alert->isVisible(); });
    // One shown before anyone watched (or while nobody does) counts too.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (isAlert(widget) && widget->isVisible() && !list.contains(widget))
            list.prepend(widget);
    return list;
}

// The windows an alert blocks, outermost first: the window it belongs to, and when that
// is a dialog, the window the dialog belongs to before it.
QList<QWidget *> blockedBy(const QWidget *alert)
{
    QList<QWidget *> chain;
    for (QWidget *parent = alert->parentWidget(); parent; parent = parent->parentWidget()) {
        QWidget *window = parent->window();
        chain.prepend(window);
        parent = window;
    }
    return chain;
}

bool isModalDialog(const QObject *object)
{
    const auto *widget = qobject_cast<const QWidget *>(object);
    return widget && widget->isWindow() && widget->windowModality() != Qt::NonModal && widget->parentWidget();
}

// The shown dialogs of window (sheets, pop-ups and alerts made by any widget in it).
QList<QWidget *> dialogsOf(const QWidget *window)
{
    QList<QWidget *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (isModalDialog(widget) && widget->isVisible() && widget->parentWidget()->window() == window)
            dialogs << widget;
    return dialogs;
}

// Whether a sheet, a pop-up or an alert of window is shown.
bool waitsForDialog(const QWidget *window)
{
    return !dialogsOf(window).isEmpty();
}

// The shown dialogs of window other than alerts (its sheets and pop-ups), which stay above
// it and above what is kept in front of it.
void raiseSheetsOf(QWidget *window)
{
    for (QWidget *dialog : dialogsOf(window))
        if (!dialog->isMinimized() && !isAlert(dialog))
            dialog->raise();
}

void raiseKeptInFrontOf(const QWidget *owner)
{
    for (const KeptInFront &entry : keptInFront()) {
        if (entry.owner == owner && onScreen(entry.window)) {
            entry.window->raise();
            raiseSheetsOf(entry.window);
        }
    }
}

// The owner, the windows kept in front of it, then the owner's sheets.
void raiseInOrder(QWidget *owner)
{
    owner->raise();
    raiseKeptInFrontOf(owner);
    raiseSheetsOf(owner);
}

bool isOwner(const QWidget *window)
{
    for (const KeptInFront &entry : keptInFront())
        if (entry.owner == window)
            return true;
    return false;
}

// Every alert on the screen above all the program's windows, the latest last, each right
// above the windows it blocks (a window manager raises a modal window's parent with it).
void liftAlerts()
{
    const QList<QPointer<QWidget>> alerts = shownAlerts();
    for (const QPointer<QWidget> &alert : alerts) {
        if (!alert || alert->isMinimized())
            continue;
        for (QWidget *window : blockedBy(alert)) {
            if (!onScreen(window))
                continue;
            if (isOwner(window))
                raiseInOrder(window);
            else
                window->raise();
        }
        alert->raise();
    }
}

// The window manager keeps the windows kept in front of owner above it, under its dialogs,
// exactly while owner shows one: told at any other time, it would minimise them together.
void updateHints(QWidget *owner)
{
    const bool wanted = onScreen(owner) && waitsForDialog(owner);
    for (KeptInFront &entry : keptInFront()) {
        if (entry.owner != owner || !entry.hint || !entry.window || !entry.window->isVisible()
            || entry.hinted == wanted)
            continue;
        entry.hint(entry.window, wanted ? owner : nullptr);
        entry.hinted = wanted;
    }
}

// Follows the changes that may leave the program's windows out of order and puts them
// back in order on the next turn of the loop (after the window manager's own raise).
class WindowOrderKeeper : public QObject
{
public:
    using QObject::QObject;

    void schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            QWidget *userAt = m_userAt;
            m_userAt = nullptr;
            WindowPresenter::restack(userAt);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            // A dialog of an owner: the window manager is told while there is one (before
            // the dialog is mapped, so that it comes up above the windows kept in front).
            if (isModalDialog(watched))
                if (const QList<QWidget *> blocked = blockedBy(static_cast<QWidget *>(watched));
                    !blocked.isEmpty() && isOwner(blocked.first()))
                    updateHints(blocked.first());
            if (isAlert(watched)) {
                auto *alert = static_cast<QWidget *>(watched);
                QList<QPointer<QWidget>> &alerts = shownAlerts();
                alerts.removeAll(alert);
                if (event->type() == QEvent::Show)
                    alerts.append(alert);
                schedule();
            }
            // A dialog answered: the user is at the window it belongs to.
            if (event->type() == QEvent::Hide && isModalDialog(watched)) {
                const QList<QWidget *> blocked = blockedBy(static_cast<QWidget *>(watched));
                if (!blocked.isEmpty() && isOwner(blocked.first())) {
                    m_userAt = blocked.first();
                    schedule();
                }
            }
            break;
        case QEvent::WindowActivate:
            if (auto *window = qobject_cast<QWidget *>(watched); window && window->isWindow()) {
                makeLatest(window);
                if (isOwner(window)) {
                    m_userAt = window;
                    schedule();
                } else if (!shownAlerts().isEmpty()) {
                    schedule(); // the alerts stay in front
                }
            }
            break;
        case QEvent::MouseButtonPress:
            // A window manager raises a window that is clicked, with no activation when
            // it is active already.
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && isOwner(widget->window())) {
                m_userAt = widget->window();
                schedule();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_scheduled = false;
    QPointer<QWidget> m_userAt; // the owner the user has just clicked, activated or answered
};

} // namespace

void WindowPresenter::centreOnScreen(QWidget *window, QSize size)
{
    if (!window)
        return;
    const QRect area = ScreenRoom::availableArea(window);
    if (area.isEmpty())
        return;
    QRect frame(QPoint(), size.grownBy(ScreenRoom::knownFrameMargins(window)));
    frame.moveCenter(area.center());
    window->move(ScreenRoom::placeInside(frame, area));
}

void WindowPresenter::bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->show();
    makeLatest(window);
    // Qt's show clears the window manager's hint of an ordinary window.
    for (KeptInFront &entry : keptInFront())
        if (entry.window == window) {
            entry.hinted = false;
            if (entry.owner)
                updateHints(entry.owner);
        }
    ActivationPolicy::shared().activateApplication();
    window->raise();
    window->activateWindow();
    liftAlerts();
    ActivationPolicy::shared().updateActivationPolicy(nullptr);
}

void WindowPresenter::keepInFrontOf(QWidget *window, QWidget *owner, OwnerHint hint)
{
    if (!window || !owner || window == owner)
        return;
    QList<KeptInFront> &list = keptInFront();
    list.removeIf([window](const KeptInFront &entry) { return !entry.window || entry.window == window; });
    list.append(KeptInFront{window, owner, std::move(hint), false});
    updateHints(owner);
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
    // Its sheets and alerts, which a window manager keeps above it; without one, a raise
    // of the owner alone would bury them.
    updateHints(owner);
    raiseInOrder(owner);
    liftAlerts();
}

void WindowPresenter::restack(QWidget *userAt)
{
    // The window manager raises the owner the user clicks or activates, or whose dialog
    // the user has just answered, over the windows kept in front of it: they go back above
    // it, under its dialogs.
    if (userAt && onScreen(userAt) && isOwner(userAt)) {
        raiseKeptInFrontOf(userAt);
        raiseSheetsOf(userAt);
    }
    liftAlerts();
}

void WindowPresenter::keepWindowOrder()
{
    if (QCoreApplication::instance() && !ApplicationFilters::has(ApplicationFilter::WindowOrder))
        ApplicationFilters::install(ApplicationFilter::WindowOrder, new WindowOrderKeeper(QCoreApplication::instance()));
}
