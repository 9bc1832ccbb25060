/*
 * Builds the program's menu bar in copies, one held in m_menu and one for each registered window,
 * and swaps them all when the menu is installed or removed. m_menu doubles as the state: while it
 * is null, windows get a bar with its items off. Items work on the focused widget, the active
 * window or the list of top-level windows at the moment they are triggered, or call the shared
 * AppMainMenuActions object. Windows are held through weak pointers, so one that has been
 * destroyed is skipped, while each window owns the bar it was given.
 */
#include "ui/AppMainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "ui/AlertLayout.h"
#include "ui/AppMainMenuActions.h"
#include "ui/WindowTraits.h"
#include "model/BundleInfo.h"

namespace {

// Stored key equivalent to a Linux shortcut: Command is Ctrl, Option is Alt, an upper
// case letter adds Shift.
QKeySequence shortcutFor(const QString &key, bool option)
{
    // The first character is read below, so an empty key has to leave here; the empty sequence
    // means no shortcut.
    if (key.isEmpty())
        return {};
    QKeyCombination combo(Qt::NoModifier, Qt::Key_unknown);
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (option)
        mods |= Qt::AltModifier;
    const QChar c = key.at(0);
    // The case of the stored letter is the only sign of Shift: "z" gives Ctrl+Z and "Z" gives
    // Ctrl+Shift+Z, while "h" with option gives Ctrl+Alt+H.
    if (c.isLetter() && c.isUpper())
        mods |= Qt::ShiftModifier;
    Qt::Key qtKey;
    if (c == QLatin1Char('`'))
        qtKey = Qt::Key_QuoteLeft;
    else if (c == QLatin1Char(','))
        qtKey = Qt::Key_Comma;
    else
        qtKey = static_cast<Qt::Key>(c.toUpper().unicode());
    // Qt's codes for the letter keys are those of the upper case letters, so "c" is raised to "C"
    // before the cast and becomes Qt::Key_C.
    return QKeySequence(QKeyCombination(mods, qtKey));
}

QAction *addItem(QMenu *menu, const QString &title, const QString &key, bool option = false)
{
    QAction *a = menu->addAction(title);
    // The property is set even when the key is empty, and it keeps the case of the letter.
    // mainMenuHasEditCommands reads it back instead of taking the shortcut apart.
    a->setProperty("keyEquivalent", key);
    if (!key.isEmpty()) {
        a->setShortcut(shortcutFor(key, option));
        // Several windows carry a copy of the same item. Window context ties each copy's shortcut
        // to its own window, so the copies do not make one another ambiguous.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

// The edit commands go to the focused widget, when it has the slot.
void sendToFocus(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // A button or label in focus has no such slot: the command then does nothing, like a
    // menu item with no responder, instead of warning on every key equivalent.
    const QByteArray signature = QByteArray(slot) + "()";
    // indexOfMethod wants the full signature, "copy()", while invokeMethod below wants the bare
    // name, "copy"; that is why both forms are used.
    if (focus->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    QMetaObject::invokeMethod(focus, slot);
}

// Null when no window of the program is active, so each caller tests the result before using it.
QWidget *activeTitledWindow()
{
    QWidget *w = QApplication::activeWindow();
    return w;
}

void showAboutPanel(const QString &name)
{
    const QVariantMap info = BundleInfo::mainBundleInfoDictionary();
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("关于 ") + name);
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setText(name);
    // Both values go into one arg call, which fills the two places in a single pass: a "%2" inside
    // the first value would not be replaced by the second.
    AlertLayout::setInformativeText(box, QStringLiteral("版本 %1 (%2)")
                                             .arg(info.value(QStringLiteral("CFBundleShortVersionString")).toString(),
                                                  info.value(QStringLiteral("CFBundleVersion")).toString()));
    box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    box.exec();
}

// Every item of a bar, its menus' items and their submenus' items, on or off. An item
// that is off neither opens nor answers its key equivalent.
void setItemsEnabled(const QList<QAction *> &items, bool enabled)
{
    // Works on the items present at the time of the call; an item added to a menu later starts
    // enabled.
    for (QAction *a : items) {
        a->setEnabled(enabled);
        if (QMenu *sub = a->menu())
            setItemsEnabled(sub->actions(), enabled);
    }
}

// A window's bar while the main menu is removed: the same menus, every item off. The
// window keeps a bar of the same height, so its content never moves when the menu goes
// and comes back.
QMenuBar *buildInertMenu()
{
    QMenuBar *bar = AppMainMenu::buildMainMenu();
    setItemsEnabled(bar->actions(), false);
    return bar;
}

} // namespace

// Runs at each opening of the menu, so titles, the check mark and the set of windows are current.
// The property "openWindowEntry" marks what an earlier run added, its separator included, and
// tells it from the fixed commands.
void AppMainMenu::listOpenWindows(QMenu *windowMenu)
{
    const auto existing = windowMenu->actions();
    for (QAction *a : existing)
        if (a->property("openWindowEntry").toBool()) {
            // removeAction takes the entry out of the menu at once but does not delete it. The
            // deletion waits for the event loop.
            windowMenu->removeAction(a);
            a->deleteLater();
        }
    QList<QWidget *> windows;
    // Widgets exist only under a QApplication; with a plain QCoreApplication the list stays empty.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets) {
            const WindowTraits t = WindowTraits::of(w);
            // Unlike cycleCandidates, this keeps minimized windows, so that they can be brought
            // back from the menu, and leaves out dialogs. Level 100 itself still passes.
            if ((t.visible || t.miniaturized) && t.titled && t.level <= 100 && !t.nonActivatingPanel
                && w->windowType() != Qt::Tool && w->windowType() != Qt::Dialog)
                windows.append(w);
        }
    }
    // Leaving before the separator is added keeps the menu from ending in a bare line.
    if (windows.isEmpty())
        return;
    QAction *separator = windowMenu->addSeparator();
    separator->setProperty("openWindowEntry", true);
    for (QWidget *w : windows) {
        QAction *a = windowMenu->addAction(w->windowTitle());
        a->setProperty("openWindowEntry", true);
        a->setCheckable(true);
        a->setChecked(w->isActiveWindow());
        // The window may be destroyed between the listing and the click; the weak pointer is then
        // null and the entry does nothing.
        QPointer<QWidget> target(w);
        QObject::connect(a, &QAction::triggered, a, [target] {
            if (!target)
                return;
            // Raising and activating do not bring a minimized window back, so it is restored
            // first.
            if (target->isMinimized())
                target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

// Created at the first call and never deleted, so its destructor does not run at exit, when the
// QApplication its menu bar needs may be gone.
AppMainMenu &AppMainMenu::shared()
{
    static AppMainMenu *instance = new AppMainMenu;
    return *instance;
}

AppMainMenu::AppMainMenu(QObject *parent)
    : QObject(parent)
{
}

AppMainMenu::~AppMainMenu()
{
    // This bar was built without a parent, so nothing else deletes it. The bars of the windows
    // belong to the windows.
    delete m_menu;
}

QString AppMainMenu::applicationName(const QVariantMap &info)
{
    const QVariant display = info.value(QStringLiteral("CFBundleDisplayName"));
    // The type must be exactly a string. A number under this key is passed over, not converted,
    // and the next key is tried; an empty string is accepted as it is.
    if (display.typeId() == QMetaType::QString)
        return display.toString();
    const QVariant name = info.value(QStringLiteral("CFBundleName"));
    if (name.typeId() == QMetaType::QString)
        return name.toString();
    return QStringLiteral("Kestavon");
}

QString AppMainMenu::applicationName()
{
    return applicationName(BundleInfo::mainBundleInfoDictionary());
}

QMenuBar *AppMainMenu::buildMainMenu(QWidget *parent)
{
    const QString name = applicationName();
    auto *bar = new QMenuBar(parent);
    // Keeps the bar inside its window, where a desktop with a global menu would otherwise take it
    // over.
    bar->setNativeMenuBar(false);

    QMenu *app = bar->addMenu(name);
    app->setAccessibleName(name); // each popup reads as the bar's entry that opens it
    QObject::connect(addItem(app, QStringLiteral("关于 ") + name, {}), &QAction::triggered,
                     [name] { showAboutPanel(name); });
    app->addSeparator();
    QObject::connect(addItem(app, QStringLiteral("设置…"), QStringLiteral(",")),
                     &QAction::triggered, &AppMainMenuActions::shared(),
                     &AppMainMenuActions::openSettings);
    app->addSeparator();
    QObject::connect(addItem(app, QStringLiteral("隐藏 ") + name, QStringLiteral("h")),
                     &QAction::triggered, [] {
                         // Hiding the application: our titled windows go to the taskbar.
                         for (QWidget *w : cycleCandidates())
                             w->showMinimized();
                     });
    // Linux desktops do not hide other programs on request: the item stays, disabled.
    addItem(app, QStringLiteral("隐藏其他"), QStringLiteral("h"), true)->setEnabled(false);
    // Reaches further than the hide command: it restores every minimized top-level widget, whether
    // or not cycleCandidates would have listed it.
    QObject::connect(addItem(app, QStringLiteral("显示全部"), {}), &QAction::triggered, [] {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (w->isMinimized())
                w->showNormal();
    });
    app->addSeparator();
    QObject::connect(addItem(app, QStringLiteral("退出 ") + name, QStringLiteral("q")),
                     &QAction::triggered, [] { QCoreApplication::quit(); });

    QMenu *edit = bar->addMenu(QStringLiteral("编辑"));
    edit->setAccessibleName(edit->title());
    QObject::connect(addItem(edit, QStringLiteral("撤销"), QStringLiteral("z")),
                     &QAction::triggered, [] { sendToFocus("undo"); });
    // The capital letter is what sets this apart from undo: it adds Shift and keeps the two stored
    // keys different.
    QObject::connect(addItem(edit, QStringLiteral("重做"), QStringLiteral("Z")),
                     &QAction::triggered, [] { sendToFocus("redo"); });
    edit->addSeparator();
    QObject::connect(addItem(edit, QStringLiteral("剪切"), QStringLiteral("x")),
                     &QAction::triggered, [] { sendToFocus("cut"); });
    QObject::connect(addItem(edit, QStringLiteral("拷贝"), QStringLiteral("c")),
                     &QAction::triggered, [] { sendToFocus("copy"); });
    QObject::connect(addItem(edit, QStringLiteral("粘贴"), QStringLiteral("v")),
                     &QAction::triggered, [] { sendToFocus("paste"); });
    QObject::connect(addItem(edit, QStringLiteral("全选"), QStringLiteral("a")),
                     &QAction::triggered, [] { sendToFocus("selectAll"); });

    QMenu *window = bar->addMenu(QStringLiteral("窗口"));
    window->setAccessibleName(window->title());
    QObject::connect(addItem(window, QStringLiteral("关闭窗口"), QStringLiteral("w")),
                     &QAction::triggered, [] {
                         // close() asks the window through its close event, so the window can
                         // still refuse.
                         if (QWidget *w = activeTitledWindow())
                             w->close();
                     });
    QObject::connect(addItem(window, QStringLiteral("最小化"), QStringLiteral("m")),
                     &QAction::triggered, [] {
                         if (QWidget *w = activeTitledWindow())
                             w->showMinimized();
                     });
    QObject::connect(addItem(window, QStringLiteral("缩放"), {}), &QAction::triggered, [] {
        if (QWidget *w = activeTitledWindow())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    QObject::connect(addItem(window, QStringLiteral("循环切换窗口"), QStringLiteral("`")),
                     &QAction::triggered, &AppMainMenuActions::shared(),
                     &AppMainMenuActions::cycleWindows);
    window->addSeparator();
    QObject::connect(addItem(window, QStringLiteral("前置全部窗口"), {}), &QAction::triggered,
                     [] {
                         // Raised one after another, so the last of the list ends on top; none of
                         // them is activated.
                         for (QWidget *w : cycleCandidates())
                             w->raise();
                     });
    // The windows menu lists our open windows below its commands, the key one checked.
    QObject::connect(window, &QMenu::aboutToShow, window, [window] { listOpenWindows(window); });
    return bar;
}

// One entry for each item, in the same order; an item without a key gives an empty string.
QStringList AppMainMenu::keyEquivalentsOfMenuItems(const QList<QAction *> &items)
{
    QStringList keys;
    for (QAction *a : items)
        keys.append(a->property("keyEquivalent").toString());
    return keys;
}

// One submenu must hold all four keys itself: "c" and "v" in one menu with "x" and "a" in another
// gives false. Keys are compared with their case, and items that are off count too.
bool AppMainMenu::mainMenuHasEditCommands(const QMenuBar *menu)
{
    if (!menu)
        return false;
    static const QStringList required = {QStringLiteral("c"), QStringLiteral("v"),
                                         QStringLiteral("x"), QStringLiteral("a")};
    const auto topItems = menu->actions();
    for (QAction *top : topItems) {
        QMenu *sub = top->menu();
        if (!sub)
            continue;
        QList<QAction *> items;
        const auto subItems = sub->actions();
        for (QAction *a : subItems)
            if (!a->isSeparator())
                items.append(a);
        const QStringList keyList = keyEquivalentsOfMenuItems(items);
        const QSet<QString> keys(keyList.begin(), keyList.end());
        bool all = true;
        for (const QString &k : required)
            all = all && keys.contains(k);
        if (all)
            return true;
    }
    return false;
}

void AppMainMenu::registerWindow(QMainWindow *window)
{
    if (!window)
        return;
    // A second registration of the same window changes nothing and leaves its bar in place.
    // Entries of destroyed windows are null and match no window.
    for (const auto &w : std::as_const(m_windows))
        if (w == window)
            return;
    m_windows.append(window);
    // A window registered late gets the bar that fits the present state. setMenuBar hands the bar
    // over to the window.
    window->setMenuBar(m_menu ? buildMainMenu() : buildInertMenu());
}

void AppMainMenu::installFreshMainMenu()
{
    delete m_menu;
    m_menu = buildMainMenu();
    // Each window needs a bar of its own, since a widget has one parent only; setMenuBar also
    // disposes of the bar it replaces, with its shortcuts.
    for (const auto &w : std::as_const(m_windows))
        if (w)
            w->setMenuBar(buildMainMenu());
}

void AppMainMenu::removeMainMenu()
{
    delete m_menu;
    // The null is what makes registerWindow hand out inert bars from now on, and it makes a
    // repeated removal harmless.
    m_menu = nullptr;
    for (const auto &w : std::as_const(m_windows))
        if (w)
            w->setMenuBar(buildInertMenu());
}

QList<QWidget *> AppMainMenu::cycleCandidates()
{
    QList<QWidget *> list;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return list;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets) {
        const WindowTraits t = WindowTraits::of(w);
        if (!w->isVisible() || w->isMinimized())
            continue;
        // The level limit is inclusive: a window at 100 is kept, one at 101 is left out.
        if (t.nonActivatingPanel || !t.titled || t.level > 100)
            continue;
        if (w->windowType() == Qt::Tool)   // panels
            continue;
        list.append(w);
    }
    return list;
}

std::optional<int> AppMainMenu::indexOfKeyWindow(const QList<QWidget *> &windows)
{
    for (int i = 0; i < windows.size(); ++i)
        if (windows.at(i)->isActiveWindow())
            return i;
    return std::nullopt;
}

void AppMainMenu::cycleKeyWindow()
{
    const QList<QWidget *> candidates = cycleCandidates();
    if (candidates.isEmpty())
        return;
    const std::optional<int> key = indexOfKeyWindow(candidates);
    QWidget *next = nullptr;
    // With no active candidate the first one is taken. Otherwise the next one follows and the end
    // wraps round: of three windows with index 2 active, (2 + 1) % 3 gives 0. A single window that
    // is already active leaves next null, and nothing happens.
    if (!key)
        next = candidates.first();
    else if (candidates.size() >= 2)
        next = candidates.at((*key + 1) % candidates.size());
    if (!next)
        return;
    next->raise();
    next->activateWindow();
}
