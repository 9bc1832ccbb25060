// The settings window from the keyboard, as the program builds it: Tab walks every
// control in reading order (the top bar, then the profile column, the library and the
// wheel column, each from the top down), every stop has a name and shows a focus mark in
// light and dark, and the keys do what the mouse does there.
#include "app/SettingsWindowController.h"
#include "app/SettingsWiring.h"
#include "model/ConfigStore.h"
#include "settings/ActionLibraryHelpButton.h"
#include "settings/ActionLibraryView.h"
#include "settings/ActionTypePresentation.h"
#include "settings/SettingsLibraryColumn.h"
#include "settings/SettingsTopBar.h"
#include "settings/SettingsTopBarButton.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWheelColumn.h"
#include "settings/SettingsWindowView.h"
#include "settings/ActionLibraryListView.h"
#include "settings/SettingsSheetPresenter.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/CtrlTabFocus.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingStyle.h"
#include "ui/KeyboardContextMenu.h"

#include "support/FocusRingChecks.h"
#include "support/KeyboardStops.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString nameOf(QWidget *w)
{
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The settings window shown and active, with one application profile beside the global
// one (so that a profile row with its switch is there).
struct KeyboardRig
{
    SettingsWindowController &controller = SettingsWindowController::shared();
    QMainWindow *window = nullptr;
    SettingsWindowView *view = nullptr;
    bool active = false;

    KeyboardRig()
    {
        ConfigStore &store = ConfigStore::shared();
        if (store.appProfileBindings().isEmpty())
            store.addAppProfile(QStringLiteral("xterm"), QStringLiteral("XTerm"));
        AppearanceSettingsStore::shared().setMode(AppearanceMode::Light);
        controller.show();
        window = controller.window();
        view = settingsWindowView();
        QApplication::setActiveWindow(window);
        active = QTest::qWaitFor([this] { return window->isActiveWindow(); }, 5000);
        QCoreApplication::processEvents();
    }
    ~KeyboardRig()
    {
        AppearanceSettingsStore::shared().setMode(AppearanceMode::Light);
        window->close();
    }

    QWidget *settingsButton() const { return view->topBar()->settingsButton(); }

    // Tab (or Shift+Tab) from the focused control, as a key press.
    QWidget *step(bool forward = true) { return kvtest::tabStep(forward); }

    // Tabs from "设置" to the stop named name; null when Tab does not get there.
    QWidget *tabTo(const QString &name)
    {
        // A menu that closed may leave no window active.
        QApplication::setActiveWindow(window);
        settingsButton()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 100; ++i) {
            QWidget *at = step();
            if (!at || at == settingsButton())
                return nullptr;
            if (nameOf(at) == name)
                return at;
        }
        return nullptr;
    }

    // The stops Tab (or Ctrl+Tab) visits from "设置" until it is back there (at most 100,
    // or until the focus stays).
    QList<QWidget *> walk(bool forward = true, bool ctrl = false)
    {
        settingsButton()->setFocus(Qt::OtherFocusReason);
        QList<QWidget *> stops;
        for (int i = 0; i < 100; ++i) {
            QWidget *at = ctrl ? kvtest::ctrlTabStep(forward) : step(forward);
            if (!at || (!stops.isEmpty() && at == stops.constLast()))
                break;
            stops << at;
            if (at == settingsButton())
                break;
        }
        return stops;
    }
};

QStringList names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets)
        out << nameOf(w);
    return out;
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

QImage picture(QWidget *w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// From "设置", Tab goes down the profile column, the library and the wheel column, then
// back along the top bar; Shift+Tab walks the same stops backwards. Every stop has a name.
TEST(SettingsWindowKeyboard, TabFollowsTheReadingOrderOfTheThreeColumns)
{
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);

    // The profile column: "添加应用", then its list (one stop, its rows under the arrow keys).
    QStringList expected = {QStringLiteral("添加应用"), QStringLiteral("应用配置列表"),
                            SettingsLibraryColumn::helpMessage(), QStringLiteral("+ 新增动作")};
    for (ActionType category : {ActionType::shortcut, ActionType::text, ActionType::openApp, ActionType::shellScript,
                                ActionType::stickyNote, ActionType::macShortcut, ActionType::monitor})
        expected << ActionTypePresentation::title(category);
    expected << QStringLiteral("动作列表") << QStringLiteral("启用轮盘") << QStringLiteral("切换轮盘预设")
             << QStringLiteral("编辑预设") << QStringLiteral("轮盘编辑器") << QStringLiteral("导出预设")
             << QStringLiteral("导入预设");
    if (rig.view->topBar()->permissionButton()->isVisible())
        expected << QStringLiteral("需要辅助功能权限");
    expected << QStringLiteral("站内信") << QStringLiteral("设置");

    const QList<QWidget *> forward = rig.walk(true);
    EXPECT_EQ(names(forward).join(" | ").toStdString(), expected.join(" | ").toStdString());
    for (QWidget *stop : forward)
        EXPECT_FALSE(nameOf(stop).trimmed().isEmpty()) << stop->metaObject()->className() << " has no name";

    QList<QWidget *> backward = rig.walk(false);
    ASSERT_FALSE(backward.isEmpty());
    backward.removeLast(); // "设置" again
    std::reverse(backward.begin(), backward.end());
    backward << rig.settingsButton();
    EXPECT_EQ(names(backward).join(" | ").toStdString(), expected.join(" | ").toStdString());

    // Every button and list the mouse can use in the window is among the stops.
    QList<QWidget *> controls;
    for (QWidget *w : rig.view->findChildren<QWidget *>())
        if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QAbstractItemView *>(w)) && w->isVisible()
            && w->isEnabled())
            controls << w;
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget *w : controls)
        EXPECT_TRUE(forward.contains(w)) << nameOf(w).toStdString() << " (" << w->metaObject()->className()
                                         << ") is not reached";
}

// Ctrl+Tab and Ctrl+Shift+Tab walk the window's stops as Tab and Shift+Tab do, from
// every one of them (the lists, the wheel editor and the switches included).
TEST(SettingsWindowKeyboard, CtrlTabWalksTheSameStopsAsTab)
{
    CtrlTabFocus::installForApplication();
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
        const QStringList byTab = names(rig.walk(forward));
        ASSERT_GT(byTab.size(), 10);
        EXPECT_EQ(names(rig.walk(forward, true)).join(" | ").toStdString(), byTab.join(" | ").toStdString());
    }
}

// Each stop looks different while the keyboard focus is on it, in light and in dark.
TEST(SettingsWindowKeyboard, EveryStopShowsAFocusMarkInLightAndDark)
{
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        AppearanceSettingsStore::shared().setMode(mode);
        QCoreApplication::processEvents();
        rig.settingsButton()->setFocus(Qt::OtherFocusReason);
        QWidget *at = rig.step();
        for (int i = 0; i < 100 && at; ++i) {
            const QImage focused = picture(at);
            QWidget *next = rig.step();
            const QImage unfocused = picture(at);
            EXPECT_GE(differingPixels(focused, unfocused), 12)
                << nameOf(at).toStdString() << " (" << at->metaObject()->className() << ") shows no focus mark";
            if (at == rig.settingsButton())
                break;
            at = next;
        }
    }
}

// The window's first stop (the permission warning, else the bell) takes the focus
// whenever the window opens; its mark shows only once the keyboard moves the focus (a
// ring on the bell at every opening said nothing).
TEST(SettingsWindowKeyboard, TheTopBarShowsNoMarkUntilTheKeyboardMovesTheFocus)
{
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    QList<QWidget *> stops;
    for (QWidget *w : rig.view->topBar()->focusRegions())
        if (w && w->isVisibleTo(rig.view))
            stops << w;
    ASSERT_GE(stops.size(), 2);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        SCOPED_TRACE(mode == AppearanceMode::Dark ? "dark" : "light");
        AppearanceSettingsStore::shared().setMode(mode);
        for (QWidget *stop : std::as_const(stops)) {
            rig.window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            rig.view->wheelColumn()->focusRegions().last()->setFocus(Qt::OtherFocusReason);
            const QImage without = picture(stop);
            stop->setFocus(Qt::ActiveWindowFocusReason);
            ASSERT_TRUE(stop->hasFocus());
            EXPECT_EQ(differingPixels(picture(stop), without), 0)
                << nameOf(stop).toStdString() << " is ringed without the keyboard";
        }
    }
}

// What the mouse does at a stop, its keys do: the help mark shows its message, a row's
// menu opens with Shift+F10 (Delete does nothing), a profile's switch turns with Space on
// its row, the preset chip opens its menu, and ← → on the editor switch presets.
TEST(SettingsWindowKeyboard, TheKeysDoWhatTheMouseDoesAtEachStop)
{
    KeyboardContextMenu::installForApplication();
    SettingsViewModel &model = SettingsViewModel::shared();
    AppConfiguration twoPresets = model.draft();
    if (twoPresets.wheelPresets.size() < 2)
        twoPresets.addPreset(false);
    twoPresets.activeWheelPresetID = twoPresets.wheelPresets.first().id;
    model.setDraft(twoPresets);
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);

    // "?": its message shows while it has the focus.
    auto *help = qobject_cast<ActionLibraryHelpButton *>(rig.tabTo(SettingsLibraryColumn::helpMessage()));
    ASSERT_TRUE(help);
    ASSERT_TRUE(help->bubble());
    EXPECT_TRUE(help->bubble()->isVisible());
    rig.step();
    QCoreApplication::processEvents();
    EXPECT_FALSE(help->bubble() && help->bubble()->isVisible());

    // The action list: a current row at once; Delete and Backspace leave it; Shift+F10
    // opens its menu, Escape closes it.
    auto *list = qobject_cast<ActionLibraryListView *>(rig.tabTo(QStringLiteral("动作列表")));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->currentIndex().isValid());
    const int rows = list->model()->rowCount();
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace})
        QTest::keyClick(list, key);
    EXPECT_EQ(list->model()->rowCount(), rows);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = list->openContextMenu();
    ASSERT_TRUE(menu) << "Shift+F10 opened no menu";
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("编辑"));
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->openContextMenu() && list->openContextMenu()->isVisible());

    // The profile's switch: Space on its row turns its configuration off and on again.
    auto enabled = [] { return ConfigStore::shared().appProfileBindings().first().configEnabled; };
    const bool before = enabled();
    auto *profiles = qobject_cast<QAbstractItemView *>(rig.tabTo(QStringLiteral("应用配置列表")));
    ASSERT_TRUE(profiles);
    ASSERT_TRUE(profiles->currentIndex().isValid());
    for (int i = 0; i < 10 && profiles->currentIndex().data().toString() != QStringLiteral("XTerm"); ++i)
        QTest::keyClick(profiles, Qt::Key_Down);
    ASSERT_EQ(profiles->currentIndex().data().toString(), QStringLiteral("XTerm"));
    QWidget *toggle = profiles;
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return enabled() != before; }, 5000));
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return enabled() == before; }, 5000));

    // The chip: Space opens the preset menu (it runs its own loop until it closes).
    QWidget *chip = rig.tabTo(QStringLiteral("切换轮盘预设"));
    ASSERT_TRUE(chip);
    QStringList offered;
    QTimer::singleShot(0, chip, [&offered] {
        if (auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : open->actions())
                offered << a->text();
            open->close();
        }
    });
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_EQ(offered.size(), 2) << "Space opened no preset menu";

    // The editor: → and ← switch to the next and the previous preset.
    QWidget *editor = rig.tabTo(QStringLiteral("轮盘编辑器"));
    ASSERT_TRUE(editor);
    const QUuid first = model.draft().wheelPresets.at(0).id;
    const QUuid second = model.draft().wheelPresets.at(1).id;
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.draft().activeWheelPresetID == second; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.draft().activeWheelPresetID == first; }, 5000));
}

namespace {

// The program's style and focus marks (KestavonApp sets them up), for the tests below.
struct ProgramFocusMarks
{
    ProgramFocusMarks()
    {
        QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        FocusRing::installForApplication();
    }
    ~ProgramFocusMarks() { QApplication::setStyle(QStringLiteral("Fusion")); }
};

} // namespace

// The ring of the window's stops, the preset buttons at its foot above all (a faint box,
// 1.3:1 in dark), stands at least 3:1 against what it covers, in light and dark, at
// ratios 1 and 2.
TEST(SettingsWindowKeyboard, TheRingsStandOutAtLeast3To1)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    const QStringList stops = {QStringLiteral("导出预设"), QStringLiteral("导入预设"), QStringLiteral("站内信"),
                               QStringLiteral("设置"),     QStringLiteral("+ 新增动作"), QStringLiteral("编辑预设"),
                               QStringLiteral("切换轮盘预设"), QStringLiteral("启用轮盘"),
                               ActionTypePresentation::title(ActionType::text), QStringLiteral("应用配置列表"),
                               QStringLiteral("添加应用")};
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        AppearanceSettingsStore::shared().setMode(mode);
        QCoreApplication::processEvents();
        for (const QString &name : stops) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << (mode == AppearanceMode::Dark ? ", dark" : ", light"));
            QWidget *stop = name == QStringLiteral("设置") ? rig.settingsButton() : rig.tabTo(name);
            ASSERT_TRUE(stop);
            for (qreal ratio : {1.0, 2.0}) {
                rig.settingsButton()->setFocus(Qt::TabFocusReason);
                if (stop == rig.settingsButton())
                    rig.view->topBar()->focusRegions().first()->setFocus(Qt::TabFocusReason);
                const QImage without = kvtest::pictureAt(stop, ratio);
                stop->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(FocusRing::isShown(stop));
                const QImage with = kvtest::pictureAt(stop, ratio);
                EXPECT_TRUE(kvtest::showsAPlainRing(with, without))
                    << "at " << ratio << ": " << kvtest::plainlyChangedPixels(with, without) << " plainly changed pixels";
            }
        }
    }
}

// A pointer press hides the rings of the window: the profile list, "添加应用" and the
// preset switch, which draw their rings themselves, keep none while the keyboard has not
// moved since.
TEST(SettingsWindowKeyboard, StopsThatDrawTheirOwnRingHideItAfterAClick)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    for (AppearanceMode mode : {AppearanceMode::Light, AppearanceMode::Dark}) {
        AppearanceSettingsStore::shared().setMode(mode);
        QCoreApplication::processEvents();
        for (const QString &name :
             {QStringLiteral("应用配置列表"), QStringLiteral("添加应用"), QStringLiteral("切换轮盘预设")}) {
            SCOPED_TRACE(testing::Message() << name.toStdString() << (mode == AppearanceMode::Dark ? ", dark" : ", light"));
            QWidget *stop = rig.tabTo(name);
            ASSERT_TRUE(stop);
            rig.settingsButton()->setFocus(Qt::TabFocusReason);
            const QImage without = picture(stop);
            stop->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(FocusRing::isShown(stop));
            EXPECT_GE(differingPixels(picture(stop), without), 12) << "no ring from the keyboard";
            // A press of the pointer in the window, the focus staying where it is.
            QTest::mouseClick(rig.view->topBar(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
            ASSERT_TRUE(stop->hasFocus());
            ASSERT_FALSE(FocusRing::isShown(stop));
            EXPECT_EQ(differingPixels(picture(stop), without), 0) << "the ring stayed after a click";
        }
    }
}

// A click on a row of either list gives that list the keys, whatever control had them
// ("站内信", where the window opens): no ring after the click, and the arrow keys then move
// the list's current row on from the clicked one, with the ring.
TEST(SettingsWindowKeyboard, AClickOnARowGivesItsListTheKeys)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    for (const QString &name : {QStringLiteral("应用配置列表"), QStringLiteral("动作列表")}) {
        SCOPED_TRACE(name.toStdString());
        auto *list = qobject_cast<QAbstractItemView *>(rig.tabTo(name));
        ASSERT_TRUE(list);
        ASSERT_GE(list->model()->rowCount(), 2);
        QWidget *bell = rig.tabTo(QStringLiteral("站内信"));
        ASSERT_TRUE(bell);
        const QModelIndex first = list->model()->index(0, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(first).center());
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), list) << "the keys stayed on " << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_FALSE(FocusRing::isShown(list)) << "a ring after a click";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().row(), 1) << "Down did not move on in the list";
        EXPECT_TRUE(FocusRing::isShown(list));
    }
}

// After a click on a profile row, Down moves the list's current row on and draws the ring
// round it: a key straight from the desktop, and one that a screen reader's bridge hands
// on once the reader has seen it (Qt's AT-SPI bridge holds every key while a reader
// listens and then sends the program a copy of it, not marked as coming from the desktop).
TEST(SettingsWindowKeyboard, DownAfterAClickOnAProfileRowDrawsTheRingWithAScreenReaderToo)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    for (const bool handedOn : {false, true}) {
        SCOPED_TRACE(handedOn ? "handed on by a screen reader's bridge" : "from the desktop");
        auto *list = qobject_cast<QAbstractItemView *>(rig.tabTo(QStringLiteral("应用配置列表")));
        ASSERT_TRUE(list);
        ASSERT_GE(list->model()->rowCount(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), list);
        ASSERT_FALSE(FocusRing::isShown(list));
        if (handedOn) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(list, &down);
        } else {
            QTest::keyClick(list, Qt::Key_Down);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(list->currentIndex().row(), 1) << "Down did not move on";
        const QImage shown = picture(list);
        rig.window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QImage unmarked = picture(list);
        rig.window->setAttribute(Qt::WA_KeyboardFocusChange, true);
        EXPECT_TRUE(kvtest::showsAPlainRing(shown, unmarked)) << "no ring round the current row";
    }
}

// The window opens with the focus on its first stop and no ring (as GTK and Qt open a
// window); the first key pressed there shows the ring on that stop.
TEST(SettingsWindowKeyboard, TheFirstKeyShowsTheRingWhereTheFocusIs)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    rig.window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    QWidget *first = nullptr;
    for (QWidget *w : rig.view->focusOrder())
        if (w->isVisibleTo(rig.view) && w->isEnabled()) {
            first = w;
            break;
        }
    ASSERT_TRUE(first);
    first->setFocus(Qt::ActiveWindowFocusReason);
    const QImage opened = picture(first);
    EXPECT_FALSE(FocusRing::isShown(first));

    QTest::keyClick(first, Qt::Key_Home);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(FocusRing::isShown(first));
    EXPECT_TRUE(kvtest::showsAPlainRing(picture(first), opened));
}

// A sheet opened with the mouse leaves no ring behind on "+ 新增动作" when it goes (the
// click hid the window's marks); opened and closed with the keys, the ring is back where
// the keyboard was.
TEST(SettingsWindowKeyboard, ASheetOpenedWithTheMouseLeavesNoRingOnItsButton)
{
    ProgramFocusMarks marks;
    KeyboardRig rig;
    ASSERT_TRUE(rig.view);
    ASSERT_TRUE(rig.active);
    QWidget *add = rig.tabTo(QStringLiteral("+ 新增动作"));
    ASSERT_TRUE(add);
    rig.step(false);
    const QImage plain = picture(add);
    rig.tabTo(QStringLiteral("+ 新增动作"));
    ASSERT_TRUE(FocusRing::isShown(add)) << "Tab brought no ring";

    auto closeTheSheet = [&](bool byKey) {
        QDialog *sheet = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = rig.view->sheets()->addTypeSheet()) != nullptr; }, 5000));
        if (!sheet)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        if (byKey) {
            QApplication::setActiveWindow(sheet);
            EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        } else {
            sheet->reject();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.view->sheets()->addTypeSheet(); }, 5000));
        QApplication::setActiveWindow(rig.window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(rig.window));
        QCoreApplication::processEvents();
    };

    QTest::mouseClick(add, Qt::LeftButton);
    closeTheSheet(false);
    ASSERT_EQ(QApplication::focusWidget(), add);
    EXPECT_FALSE(FocusRing::isShown(add));
    EXPECT_EQ(differingPixels(picture(add), plain), 0) << "the click's sheet left a ring";

    QTest::keyClick(add, Qt::Key_Space);
    closeTheSheet(true);
    ASSERT_EQ(QApplication::focusWidget(), add);
    EXPECT_TRUE(FocusRing::isShown(add));
    EXPECT_TRUE(kvtest::showsAPlainRing(picture(add), plain));
}

