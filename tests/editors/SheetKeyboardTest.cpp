// Every sheet from the keyboard: Tab visits its controls in reading order (top to bottom,
// left to right, its buttons last), Shift+Tab the exact reverse, each stop shows the
// focus ring plainly in light and dark, and no key presses a button the user did not
// reach: typing after Tab goes into the next field, Return on "取消" cancels. In the
// multi-line fields Tab types a tab and Ctrl+Tab leaves. The notice under a field that
// cut what came in reads alike under every field. Ctrl+Tab and Ctrl+Shift+Tab move the
// focus from every stop.
#include "actions/ScriptFakeUi.h"
#include "actions/ShellScriptService.h"
#include "editor/FolderEditSheet.h"
#include "editors/QuickOpenEditSheet.h"
#include "editors/SegmentedPicker.h"
#include "editors/ShellScriptEditSheet.h"
#include "editors/ShortcutInputView.h"
#include "fakes/FakeApplicationCatalogue.h"
#include "fakes/FakeKeyRecorderTap.h"
#include "settings/ActionEditSheet.h"
#include "settings/ActionNameFieldRow.h"
#include "settings/ActionEditorSheetHost.h"
#include "settings/ActionEditorSheetRegistry.h"
#include "settings/ActionTypePresentation.h"
#include "settings/AddActionTypeSheet.h"
#include "ui/AppearanceSettingsStore.h"
#include "ui/CtrlTabFocus.h"
#include "ui/FocusRing.h"
#include "ui/FocusInView.h"
#include "ui/FocusRingStyle.h"
#include "ui/ScreenRoom.h"

#include "support/FocusRingChecks.h"
#include "support/KeyboardStops.h"
#include "support/TestHelpers.h"

#include <QAccessible>
#include <QFile>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using kvtest::FakeScriptRunUi;

namespace sheetkeys {

QString nameOf(QWidget *w)
{
    QAccessibleInterface *iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

QStringList namesOf(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets)
        out << QStringLiteral("%1 (%2)").arg(nameOf(w), QString::fromLatin1(w->metaObject()->className()));
    return out;
}

std::string joined(const QList<QWidget *> &widgets)
{
    return namesOf(widgets).join(QStringLiteral(" | ")).toStdString();
}

ActionItem actionOf(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    if (type == ActionType::shortcut)
        a.shortcut = QStringLiteral("cmd+c");
    if (type == ActionType::shellScript) {
        a.content = QStringLiteral("#!/bin/bash\n\n");
        a.shellShowsResultAlert = true;
        a.shellConfirmsBeforeRun = false;
        a.shellUsesTextContext = false;
    }
    if (type == ActionType::macShortcut)
        a.workflowName = label;
    return a;
}

// Where a control is in its window.
QRect placeOf(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// a comes before b in reading order: wholly above it, or beside it on its left.
bool readsBefore(QWidget *a, QWidget *b)
{
    const QRect ra = placeOf(a), rb = placeOf(b);
    if (ra.bottom() < rb.top())
        return true;
    const bool sameLine = ra.top() <= rb.bottom() && rb.top() <= ra.bottom();
    return sameLine && ra.right() < rb.left();
}

// The program's window with a sheet over it: the sheets' collaborators are fakes, the
// style is the program's (its focus ring), and the marks follow the keys as in the program.
struct SheetRig
{
    QWidget window;
    FakeKeyRecorderTap tap;
    FakeApplicationCatalogue apps;
    QTemporaryDir dir;
    std::shared_ptr<FakeScriptRunUi> scriptUi = std::make_shared<FakeScriptRunUi>();
    std::unique_ptr<ShellScriptService> scripts;
    ActionEditorSheetRegistry registry;
    ActionEditorSheetHost host{registry, &window};
    QList<ActionItem> saved;
    QList<ActionType> chosenKinds;
    int folderSaves = 0;
    QPointer<QDialog> dialog;

    SheetRig()
    {
        QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        FocusRing::installForApplication();
        CtrlTabFocus::installForApplication();
        ShellScriptService::Collaborators c;
        c.ui = scriptUi;
        c.applicationSupportPath = [this] { return dir.path(); };
        scripts = std::make_unique<ShellScriptService>(std::move(c));
        ActionEditSheet::setShortcutInputFactory([this](QWidget *parent) {
            ShortcutRecorder::Environment env;
            env.tap = &tap;
            env.isTrusted = [] { return true; };
            auto *view = new ShortcutInputView(QStringLiteral("快捷键"), true, env, parent);
            ActionEditSheet::ShortcutInput input;
            input.widget = view;
            input.text = [view] { return view->shortcut(); };
            input.setText = [view](const QString &text) { view->setShortcut(text); };
            return input;
        });
        for (ActionType type : {ActionType::shortcut, ActionType::text, ActionType::stickyNote, ActionType::macShortcut})
            registry.registerSheet(type, [](QWidget *parent) { return new ActionEditSheet(parent); });
        registry.registerSheet(ActionType::openApp, [this](QWidget *parent) {
            QuickOpenEditSheet::Collaborators c;
            c.applications = &apps;
            c.chooseApplication = [] { return std::nullopt; };
            c.choosePath = [](bool, const QString &) { return std::nullopt; };
            return new QuickOpenEditSheet(c, parent);
        });
        registry.registerSheet(ActionType::shellScript, [this](QWidget *parent) {
            ShellScriptEditSheet::Collaborators c;
            c.service = scripts.get();
            c.chooseFolder = [] { return std::nullopt; };
            return new ShellScriptEditSheet(c, parent);
        });
        window.resize(1000, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    ~SheetRig()
    {
        host.close();
        delete dialog.data();
        ActionEditSheet::setShortcutInputFactory({});
        QApplication::setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    // The action's sheet as the settings window opens it.
    QDialog *openAction(const ActionItem &action, bool isNew)
    {
        if (!host.open(action, isNew, [this](const ActionItem &a) { saved << a; }, {}))
            return nullptr;
        return shown(host.dialog());
    }
    QDialog *openFolder()
    {
        auto *sheet = new FolderEditSheet(QStringLiteral("创建分组"), QStringLiteral("新分组"),
                                          QStringLiteral("folder.fill"), &window);
        sheet->onSave = [this](const QString &, const QString &) { ++folderSaves; };
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        dialog = sheet;
        return shown(sheet);
    }
    // The add-action sheet as the settings window wraps it.
    QDialog *openAddType()
    {
        auto *d = new QDialog(&window);
        d->setWindowModality(Qt::WindowModal);
        d->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(d);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *sheet = new AddActionTypeSheet(d);
        layout->addWidget(sheet);
        QObject::connect(sheet, &AddActionTypeSheet::typeSelected, d, [this](ActionType t) { chosenKinds << t; });
        QObject::connect(sheet, &AddActionTypeSheet::dismissRequested, d, &QDialog::reject);
        d->open();
        dialog = d;
        return shown(d);
    }

    static QDialog *shown(QDialog *d)
    {
        if (!d || !QTest::qWaitForWindowExposed(d))
            return nullptr;
        QApplication::setActiveWindow(d);
        if (!QTest::qWaitForWindowActive(d))
            return nullptr;
        // Sheets place their first focus when they show, some a turn of the loop later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return d;
    }

    // One Tab (or Shift+Tab) as a key press on the focused control.
    static QWidget *step(bool forward) { return kvtest::tabStep(forward); }
    // The stops from the focused control round to it again (at most 200; to where the
    // focus stays, when it does), by Tab (or Ctrl+Tab at every stop).
    static QList<QWidget *> cycle(bool forward, bool ctrl = false)
    {
        QWidget *start = QApplication::focusWidget();
        QList<QWidget *> stops{start};
        for (int i = 0; i < 200; ++i) {
            QWidget *at = ctrl ? kvtest::ctrlTabStep(forward) : step(forward);
            if (!at || at == start || at == stops.constLast())
                break;
            stops << at;
        }
        return stops;
    }
};

// The controls of a sheet that a user can reach: shown, enabled, taking Tab.
QList<QWidget *> reachableControls(QWidget *sheet)
{
    QList<QWidget *> out;
    for (QWidget *w : sheet->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(sheet)
            && w->isEnabled())
            out << w;
    return out;
}

// The cycle from its first stop in reading order (one that nothing reads before).
QList<QWidget *> fromTheTop(QList<QWidget *> stops)
{
    qsizetype first = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        bool top = true;
        for (QWidget *other : std::as_const(stops))
            if (other != stops.at(i) && readsBefore(other, stops.at(i)))
                top = false;
        if (top) {
            first = i;
            break;
        }
    }
    QList<QWidget *> out = stops.mid(first);
    out << stops.mid(0, first);
    return out;
}

struct SheetCase
{
    const char *name;
    std::function<QDialog *(SheetRig &)> open;
    // What the walk ends with, by name.
    QStringList last;
    // Where the focus is when the sheet opens, by name.
    QString first;
    // Before the walk (a shown part that changes which controls there are).
    std::function<void(QDialog *)> prepare = {};

    // The sheet opened and prepared, its first control focused (null when it is not).
    QDialog *openPrepared(SheetRig &rig) const
    {
        QDialog *sheet = open(rig);
        if (!sheet)
            return nullptr;
        if (prepare)
            prepare(sheet);
        QCoreApplication::processEvents();
        QWidget *start = QApplication::focusWidget();
        return start && sheet->isAncestorOf(start) ? sheet : nullptr;
    }
};

QList<SheetCase> sheetCases()
{
    auto action = [](ActionType type, const QString &label, bool isNew) {
        return [=](SheetRig &rig) { return rig.openAction(actionOf(type, label), isNew); };
    };
    auto pickMode = [](int index) {
        return [index](QDialog *d) {
            auto *view = d->findChild<ShortcutInputView *>();
            if (view)
                view->modePicker()->segment(index)->click();
        };
    };
    const QStringList buttons = {QStringLiteral("取消"), QStringLiteral("保存")};
    ActionItem fixedFolderScript = actionOf(ActionType::shellScript, QStringLiteral("备份"));
    fixedFolderScript.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
    fixedFolderScript.securityScopedPath = QStringLiteral("/tmp");
    const QString name = QStringLiteral("动作名称");
    return {
        {"新快捷键, 宏录制", action(ActionType::shortcut, QStringLiteral("新快捷键"), true), buttons, name, pickMode(0)},
        {"快捷键, 点选", action(ActionType::shortcut, QStringLiteral("复制"), false), buttons, name, pickMode(1)},
        {"快捷键, 常用", action(ActionType::shortcut, QStringLiteral("复制"), false), buttons, name, pickMode(2)},
        {"新快捷输入", action(ActionType::text, QStringLiteral("新快捷输入"), true), buttons, name},
        {"便签", action(ActionType::stickyNote, QStringLiteral("便签"), false), buttons, name},
        {"快捷指令", action(ActionType::macShortcut, QStringLiteral("朗读"), false), buttons, name},
        {"新快捷打开", action(ActionType::openApp, QStringLiteral("新应用"), true), buttons, name},
        {"新脚本", action(ActionType::shellScript, QStringLiteral("新脚本"), true), buttons,
         QStringLiteral("脚本内容")},
        {"脚本, 固定工作目录",
         [fixedFolderScript](SheetRig &rig) { return rig.openAction(fixedFolderScript, false); }, buttons, name},
        {"分组", [](SheetRig &rig) { return rig.openFolder(); }, buttons, QStringLiteral("分组名称")},
        {"添加动作", [](SheetRig &rig) { return rig.openAddType(); }, {QStringLiteral("取消")},
         ActionTypePresentation::title(ActionType::shortcut)},
    };
}

// Each sheet on a screen whose available area is 1280 by 680 pixels (1280 by 720 less a
// panel), as the helper run of this binary finds it (the offscreen platform is given that
// screen, the scale comes from QT_SCALE_FACTOR), fitted as the program fits its windows:
// its frame, the area, and whether "取消" and "保存" are reachable: whole in the sheet
// once a scroll area they are in shows them.
int sheetFramesOnScreen(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    for (const SheetCase &c : sheetCases()) {
        SheetRig rig;
        QDialog *sheet = c.open(rig);
        if (!sheet) {
            std::printf("sheet\t%s\tnot shown\n", c.name);
            continue;
        }
        if (c.prepare)
            c.prepare(sheet);
        QCoreApplication::processEvents();
        const QRect area = sheet->screen()->availableGeometry();
        const QRect frame = sheet->frameGeometry();
        bool buttonsWhole = true;
        for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
            if (!button->isVisibleTo(sheet)
                || (button->text() != QStringLiteral("保存") && button->text() != QStringLiteral("取消")))
                continue;
            for (QWidget *p = button->parentWidget(); p; p = p->parentWidget())
                if (auto *scroll = qobject_cast<QScrollArea *>(p))
                    scroll->ensureWidgetVisible(button, 0, 0);
            buttonsWhole = buttonsWhole && kvtest::shownWhole(button);
        }
        std::printf("sheet\t%s\t%d\t%d\t%d\t%d\t%d\n", c.name, frame.width(), frame.height(), area.width(),
                    area.height(), int(buttonsWhole));
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(sheet_frames_on_screen, sheetFramesOnScreen);

// Each sheet on the small screen, fitted as the program fits its windows: the focus walked
// round every stop by Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab, and whether each stop
// it reaches shows; then a check box or switch half out of sight clicked, and whether it
// then shows whole and took the click; then, in the script sheet, the caret of a long
// script moved to its end.
int focusInViewOnScreen(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    FocusInView::installForApplication();
    auto report = [](const char *sheet, const QString &how, QWidget *at, bool shown) {
        std::printf("stop\t%s\t%s\t%s\t%d\n", sheet, qPrintable(how), qPrintable(nameOf(at)), int(shown));
    };
    for (const SheetCase &c : sheetCases()) {
        SheetRig rig;
        QDialog *sheet = c.openPrepared(rig);
        if (!sheet) {
            std::printf("sheet\t%s\tnot shown\n", c.name);
            continue;
        }
        for (const kvtest::FocusStep &step : kvtest::walkEveryWay(sheet))
            report(c.name, step.how, step.control, step.shown);
        if (const kvtest::FocusStep click = kvtest::clickHalfShown(sheet); click.control)
            report(c.name, click.how, click.control, click.shown);
        if (auto *script = sheet->findChild<ShellScriptEditSheet *>()) {
            QPlainTextEdit *box = script->scriptEditor();
            box->setPlainText(QStringLiteral("echo step\n").repeated(60));
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
            report(c.name, "Ctrl+End", box, kvtest::shownWhole(box, kvtest::mustShow(box)));
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(focus_in_view_on_screen, focusInViewOnScreen);

} // namespace sheetkeys

using namespace sheetkeys;

// Every sheet fits a small screen's available area, its frame counted, at scales 1, 1.5
// and 2: what does not fit scrolls inside, what is too wide gives way, and the buttons are
// reachable. (The script sheet was 725 px tall at 1280 by 720, its buttons cut off by a
// panel; at 1.5 the text's and the note's sheets were 551 points tall on a screen of 453;
// at 2 on 1024 by 600 the script sheet was 574 points wide on a screen of 512, "保存" cut
// in half.)
TEST(SheetScreen, EverySheetFitsASmallScreensAvailableArea)
{
    const struct
    {
        const char *scale;
        QSize screen; // in pixels
        QSize area;   // in points
    } scales[] = {{"1", QSize(1280, 680), QSize(1280, 680)},
                  {"1.5", QSize(1280, 680), QSize(853, 453)},
                  {"2", QSize(1280, 680), QSize(640, 340)},
                  {"1.5", QSize(1024, 600), QSize(683, 400)},
                  {"2", QSize(1024, 600), QSize(512, 300)}};
    for (const auto &scale : scales) {
        SCOPED_TRACE(testing::Message() << "at scale " << scale.scale << " on " << scale.screen.width() << "x"
                                        << scale.screen.height());
        const QStringList lines = kvtest::helperLinesOnSmallScreen(QStringLiteral("sheet_frames_on_screen"), scale.scale,
                                                                   240000, scale.screen);
        ASSERT_TRUE(lines.contains(QStringLiteral("done"))) << qPrintable(lines.join(QLatin1Char('|')));
        int sheets = 0;
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) != QLatin1String("sheet"))
                continue;
            SCOPED_TRACE(qPrintable(f.value(1)));
            ++sheets;
            ASSERT_EQ(f.size(), 7) << qPrintable(line);
            EXPECT_EQ(QSize(f[4].toInt(), f[5].toInt()), scale.area) << "the helper's screen";
            EXPECT_LE(f[3].toInt(), f[5].toInt()) << "the frame is " << qPrintable(f[3]) << " points tall";
            EXPECT_LE(f[2].toInt(), f[4].toInt());
            EXPECT_EQ(f[6], QStringLiteral("1")) << "取消 or 保存 is out of reach";
        }
        EXPECT_EQ(sheets, int(sheetCases().size()));
    }
}

// On a small screen at scales 1.5 and 2, every control that takes the focus shows: each
// stop of every sheet as Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab reach it (a control
// taller than what its area shows, the line of its caret), a check box half out of sight
// once clicked (and the click lands), and the caret of a long script moved to its end. (From "保存" of the script sheet, Tab and Ctrl+Tab put
// the focus on "动作名称" while the sheet still showed its lower part; Ctrl+Shift+Tab from
// "试运行" focused "运行完成后弹窗显示输出" out of sight; at 2 Ctrl+Tab to "内容" showed its
// top 35-90 px.)
TEST(SheetScreen, TheControlThatTakesTheFocusShows)
{
    for (const char *scale : {"1.5", "2"}) {
        SCOPED_TRACE(testing::Message() << "at scale " << scale);
        const QStringList lines = kvtest::helperLinesOnSmallScreen(QStringLiteral("focus_in_view_on_screen"), scale, 240000);
        ASSERT_TRUE(lines.contains(QStringLiteral("done"))) << qPrintable(lines.join(QLatin1Char('|')));
        QStringList hidden;
        int stops = 0, clicks = 0;
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("sheet"))
                ADD_FAILURE() << qPrintable(line);
            if (f.value(0) != QLatin1String("stop"))
                continue;
            ++stops;
            clicks += f.value(2) == QLatin1String("click");
            if (f.value(4) != QLatin1String("1"))
                hidden << f.mid(1, 3).join(QLatin1Char(' '));
        }
        EXPECT_GT(stops, 350);
        EXPECT_GE(clicks, 9) << "few sheets had a check box or a switch to show in half";
        EXPECT_TRUE(hidden.isEmpty()) << hidden.size() << " out of sight: " << qPrintable(hidden.join(QStringLiteral("; ")));
    }
}

// Every sheet: Tab from where the sheet puts the focus goes round every control a user
// can reach, once each, in reading order with the buttons last; Shift+Tab goes round the
// same stops backwards.
TEST(SheetKeyboard, TabFollowsTheReadingOrderOfEverySheet)
{
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        QDialog *sheet = c.openPrepared(rig);
        ASSERT_TRUE(sheet) << "the sheet opens without a focused control";
        QWidget *start = QApplication::focusWidget();

        const QList<QWidget *> forward = SheetRig::cycle(true);
        ASSERT_EQ(QApplication::focusWidget(), start) << "Tab does not come round: " << joined(forward);
        const QList<QWidget *> reachable = reachableControls(sheet);
        for (QWidget *w : reachable)
            EXPECT_EQ(forward.count(w), 1) << nameOf(w).toStdString() << " (" << w->metaObject()->className()
                                           << ") is reached " << forward.count(w) << " times";
        for (QWidget *w : forward)
            EXPECT_TRUE(reachable.contains(w)) << nameOf(w).toStdString() << " is a stop but cannot be used";

        const QList<QWidget *> order = fromTheTop(forward);
        for (qsizetype i = 0; i + 1 < order.size(); ++i)
            EXPECT_FALSE(readsBefore(order.at(i + 1), order.at(i)))
                << nameOf(order.at(i + 1)).toStdString() << " comes after " << nameOf(order.at(i)).toStdString()
                << ": " << joined(order);
        // The sheet's buttons that can be pressed now ("保存" waits for a name and content).
        QStringList buttons;
        for (const QString &name : c.last)
            for (QWidget *w : reachable)
                if (nameOf(w) == name)
                    buttons << name;
        QStringList lastNames;
        for (QWidget *w : order.mid(order.size() - buttons.size()))
            lastNames << nameOf(w);
        EXPECT_EQ(lastNames, buttons) << joined(order);

        QList<QWidget *> backward = SheetRig::cycle(false);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(joined(fromTheTop(backward)), joined(order));
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab move the focus from every stop of every sheet, as in GTK:
// round the same stops as Tab and Shift+Tab, out of the multi-line fields and back into
// them (the script sheet: 脚本内容, 无工作目录, 启用文字变量, …, 保存, 动作名称, …).
TEST(SheetKeyboard, CtrlTabAndCtrlShiftTabMoveFromEveryStop)
{
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        ASSERT_TRUE(c.openPrepared(rig)) << "the sheet opens without a focused control";
        QWidget *start = QApplication::focusWidget();
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
            const QList<QWidget *> byTab = SheetRig::cycle(forward);
            ASSERT_EQ(QApplication::focusWidget(), start);
            const QList<QWidget *> byCtrlTab = SheetRig::cycle(forward, true);
            EXPECT_EQ(joined(byCtrlTab), joined(byTab));
            ASSERT_EQ(QApplication::focusWidget(), start) << "the round does not come back";
        }
    }
}

// At every stop of every sheet the ring stands at least 3:1 against what it covers, in
// light and dark, at ratios 1 and 2.
TEST(SheetKeyboard, EveryStopShowsThePlainRingInLightAndDark)
{
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        QApplication::setPalette(AppearanceSettingsStore::palette(scheme));
        for (const SheetCase &c : sheetCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (scheme == ColorScheme::Dark ? ", dark" : ", light"));
            SheetRig rig;
            QApplication::setPalette(AppearanceSettingsStore::palette(scheme));
            QDialog *sheet = c.open(rig);
            ASSERT_TRUE(sheet);
            if (c.prepare)
                c.prepare(sheet);
            QCoreApplication::processEvents();
            const QList<QWidget *> stops = SheetRig::cycle(true);
            ASSERT_GE(stops.size(), 2);
            for (qsizetype i = 0; i < stops.size(); ++i) {
                QWidget *stop = stops.at(i);
                QWidget *other = stops.at((i + 1) % stops.size());
                for (qreal ratio : {1.0, 2.0}) {
                    // The ring may lie round the stop (the box round a display's text).
                    other->setFocus(Qt::TabFocusReason);
                    const QImage without = kvtest::pictureAt(stop, ratio, 2);
                    sheet->setAttribute(Qt::WA_KeyboardFocusChange, true);
                    stop->setFocus(Qt::TabFocusReason);
                    const QImage with = kvtest::pictureAt(stop, ratio, 2);
                    EXPECT_TRUE(kvtest::showsAPlainRing(with, without))
                        << nameOf(stop).toStdString() << " (" << stop->metaObject()->className() << ") at " << ratio
                        << ": " << kvtest::plainlyChangedPixels(with, without) << " plainly changed pixels";
                }
            }
        }
    }
    QApplication::setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
}

// Every sheet opens with the focus on its first field (the first kind of the add sheet),
// never on a button a key would press unseen; opened from the keyboard it shows the ring
// there at once, as GTK shows a dialog opened from the keyboard; opened with the mouse it
// shows none until a key is pressed.
TEST(SheetKeyboard, ASheetOpensOnItsFirstFieldRingedWhenTheKeyboardOpenedIt)
{
    for (bool byKeyboard : {true, false}) {
        for (const SheetCase &c : sheetCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (byKeyboard ? ", from the keyboard" : ", with the mouse"));
            SheetRig rig;
            rig.window.setAttribute(Qt::WA_KeyboardFocusChange, byKeyboard);
            QDialog *sheet = c.open(rig);
            ASSERT_TRUE(sheet);
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && sheet->isAncestorOf(focus));
            EXPECT_EQ(nameOf(focus), c.first);
            EXPECT_FALSE(qobject_cast<QPushButton *>(focus)) << "the sheet opens on a button";
            EXPECT_EQ(FocusRing::windowShowsMarks(focus), byKeyboard);
            // A name field that takes the first focus has its text selected, so that a
            // name typed at once replaces the one the sheet proposes.
            if (auto *field = qobject_cast<QLineEdit *>(focus)) {
                EXPECT_EQ(field->selectedText(), field->text());
            }
        }
    }
}

// The reported draft: in a new text action a user types the name, presses Tab and types
// the content with spaces in it. The content is typed, the sheet stays open, and "保存"
// keeps both, the typed name in place of the proposed one.
TEST(SheetKeyboard, TypingAfterTabFillsTheContentInsteadOfCancelling)
{
    const std::pair<ActionType, QString> kinds[] = {{ActionType::text, QStringLiteral("新快捷输入")},
                                                    {ActionType::stickyNote, QStringLiteral("新便签")}};
    for (const auto &[type, proposed] : kinds) {
        SheetRig rig;
        QDialog *sheet = rig.openAction(actionOf(type, proposed), true);
        ASSERT_TRUE(sheet);
        auto *editSheet = sheet->findChild<ActionEditSheet *>();
        ASSERT_TRUE(editSheet);
        ASSERT_EQ(QApplication::focusWidget(), editSheet->nameField()->field());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Greeting"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("hello world again"));
        ASSERT_TRUE(sheet->isVisible()) << "a typed key closed the sheet";
        EXPECT_EQ(editSheet->contentEditor()->toPlainText(), QStringLiteral("hello world again"));
        SheetRig::step(true);
        SheetRig::step(true);
        ASSERT_EQ(QApplication::focusWidget(), editSheet->saveButton());
        QTest::keyClick(editSheet->saveButton(), Qt::Key_Space);
        ASSERT_EQ(rig.saved.size(), 1);
        EXPECT_EQ(rig.saved.first().label, QStringLiteral("Greeting"));
        EXPECT_EQ(rig.saved.first().content.value_or(QString()), QStringLiteral("hello world again"));
    }
}

// The multi-line fields keep a typed Tab as a tab character (a script is indented by
// hand, a "<<-" here-document works), and Ctrl+Tab and Ctrl+Shift+Tab leave them for the
// next and the previous stop, typing nothing (Qt drops text typed with Ctrl held); Tab
// and Shift+Tab from those stops come back to the field; Shift+Tab leaves it backwards.
TEST(SheetKeyboard, ATabTypedInAMultiLineFieldStaysThereAndCtrlTabLeavesIt)
{
    const struct
    {
        ActionType type;
        const char *label;
        const char *field;
    } cases[] = {
        {ActionType::text, "新快捷输入", "内容"},
        {ActionType::stickyNote, "便签", "便签内容"},
        {ActionType::shellScript, "新脚本", "脚本内容"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        SheetRig rig;
        QDialog *sheet = rig.openAction(actionOf(c.type, QString::fromUtf8(c.label)), true);
        ASSERT_TRUE(sheet);
        QPlainTextEdit *field = nullptr;
        for (auto *edit : sheet->findChildren<QPlainTextEdit *>())
            if (nameOf(edit) == QString::fromUtf8(c.field))
                field = edit;
        ASSERT_TRUE(field);
        field->setFocus(Qt::TabFocusReason);
        field->moveCursor(QTextCursor::End);
        const QString before = field->toPlainText();

        QTest::keyClicks(field, QStringLiteral("cat <<-END"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Tab);
        QTest::keyClicks(field, QStringLiteral("hello"));
        ASSERT_EQ(QApplication::focusWidget(), field) << "Tab left the field";
        EXPECT_EQ(field->toPlainText(), before + QStringLiteral("cat <<-END\n\thello"));

        QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
        QWidget *next = QApplication::focusWidget();
        ASSERT_TRUE(next && next != field && sheet->isAncestorOf(next)) << "Ctrl+Tab did not leave the field";
        EXPECT_EQ(field->toPlainText(), before + QStringLiteral("cat <<-END\n\thello")) << "Ctrl+Tab typed something";
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), field) << "Shift+Tab from " << nameOf(next).toStdString();

        QTest::keyClick(field, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QWidget *previous = QApplication::focusWidget();
        ASSERT_TRUE(previous && previous != field && previous != next && sheet->isAncestorOf(previous))
            << "Ctrl+Shift+Tab did not go back";
        QTest::keyClick(previous, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), field) << "Tab from " << nameOf(previous).toStdString();
        // Shift+Tab goes back as well, typing nothing.
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), previous) << "Shift+Tab did not go back";
        EXPECT_EQ(field->toPlainText(), before + QStringLiteral("cat <<-END\n\thello"));
    }
}

// A field's notice that what came in was cut reads alike under every field of every
// sheet: the bound written as the other bounds are ("32,767", "100 万"), in one colour,
// which stands out from the sheet in light and in dark, and in one font.
TEST(SheetNotices, EveryCutNoticeReadsAlikeInOneColourAndOneFont)
{
    const QStringList texts = {QStringLiteral("已达 32,767 个字符的上限，超出的部分没有加入。"),
                               QStringLiteral("已达 100 万个字符的上限，超出的部分没有加入。")};
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        std::optional<QColor> colour;
        std::optional<std::pair<int, int>> font; // pixels, weight
        QStringList seen;
        for (const SheetCase &c : sheetCases()) {
            SCOPED_TRACE(testing::Message() << c.name << (scheme == ColorScheme::Dark ? ", dark" : ", light"));
            SheetRig rig;
            QApplication::setPalette(AppearanceSettingsStore::palette(scheme));
            QDialog *sheet = c.open(rig);
            ASSERT_TRUE(sheet);
            for (QLabel *notice : sheet->findChildren<QLabel *>()) {
                if (!notice->text().startsWith(QStringLiteral("已达")))
                    continue;
                seen << notice->text();
                EXPECT_TRUE(texts.contains(notice->text())) << notice->text().toStdString();
                const QColor ink = notice->palette().color(notice->foregroundRole());
                if (!colour)
                    colour = ink;
                EXPECT_EQ(ink.name(QColor::HexArgb).toStdString(), colour->name(QColor::HexArgb).toStdString())
                    << notice->text().toStdString();
                const QColor behind = notice->parentWidget()->palette().color(QPalette::Window);
                EXPECT_GE(kvtest::contrastRatio(ink, behind), 4.5) << notice->text().toStdString();
                // Drawn at one size and weight (the script's was a tenth smaller).
                const QFontInfo drawn(notice->font());
                if (!font)
                    font = std::pair(drawn.pixelSize(), drawn.weight());
                EXPECT_EQ(std::pair(drawn.pixelSize(), drawn.weight()), *font) << notice->text().toStdString();
            }
        }
        // The name fields, the content fields and the script.
        EXPECT_GE(seen.count(texts.at(0)), 9);
        EXPECT_GE(seen.count(texts.at(1)), 3);
    }
    QApplication::setPalette(AppearanceSettingsStore::palette(ColorScheme::Light));
}

// Return presses the focused button: on "取消" every sheet closes with nothing saved or
// chosen (some sheets took Return for "保存" wherever the focus was).
TEST(SheetKeyboard, ReturnOnCancelCancelsEverySheet)
{
    for (const SheetCase &c : sheetCases()) {
        SCOPED_TRACE(c.name);
        SheetRig rig;
        QPointer<QDialog> sheet = c.open(rig);
        ASSERT_TRUE(sheet);
        if (auto *name = sheet->findChild<QLineEdit *>())
            name->setText(QStringLiteral("名称"));
        QWidget *cancel = nullptr;
        for (QWidget *w : SheetRig::cycle(true))
            if (nameOf(w) == QStringLiteral("取消"))
                cancel = w;
        ASSERT_TRUE(cancel);
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet is still open";
        EXPECT_TRUE(rig.saved.isEmpty());
        EXPECT_EQ(rig.folderSaves, 0);
        EXPECT_TRUE(rig.chosenKinds.isEmpty());
    }
}

// A control that goes away hands the focus to the one that takes its place, never to the
// next stop: "试运行" and "停止" swap while a trial run runs, and "清除" leaves the focus on
// "选择文件夹…" (Qt passed it on to "取消" and to a check box, a Space away from acting).
TEST(SheetKeyboard, AButtonThatGoesHandsTheFocusToItsReplacement)
{
    SheetRig rig;
    ActionItem script = actionOf(ActionType::shellScript, QStringLiteral("等一会"));
    script.content = QStringLiteral("#!/bin/bash\nsleep 30\n");
    script.shellShowsResultAlert = false;
    script.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
    script.securityScopedPath = QStringLiteral("/tmp");
    QDialog *sheet = rig.openAction(script, false);
    ASSERT_TRUE(sheet);
    auto *scriptSheet = sheet->findChild<ShellScriptEditSheet *>();
    ASSERT_TRUE(scriptSheet);

    scriptSheet->runButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scriptSheet->runButton(), Qt::Key_Space);
    ASSERT_TRUE(kvtest::processEventsUntil([&] { return scriptSheet->isRunning(); }));
    EXPECT_EQ(QApplication::focusWidget(), scriptSheet->stopButton());
    QTest::keyClick(scriptSheet->stopButton(), Qt::Key_Space);
    ASSERT_TRUE(kvtest::processEventsUntil([&] { return !scriptSheet->isRunning(); }, 10000));
    EXPECT_EQ(QApplication::focusWidget(), scriptSheet->runButton());
    EXPECT_TRUE(sheet->isVisible());

    scriptSheet->clearFolderButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scriptSheet->clearFolderButton(), Qt::Key_Space);
    EXPECT_FALSE(scriptSheet->clearFolderButton()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), scriptSheet->chooseFolderButton());
}

// A screen reader finds one focused object in a sheet: once "工作目录"'s list has popped up
// and closed (by a click that picks an entry, or by Escape) and the focus has moved to
// "脚本内容", the closed list and its entries are neither focused nor shown. While the
// list is up, it and its current entry are the focused ones.
TEST(SheetKeyboard, AClosedDropDownListIsNeitherFocusedNorShown)
{
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked ? "closed by picking an entry" : "closed by Escape");
        SheetRig rig;
        QDialog *sheet = rig.openAction(actionOf(ActionType::shellScript, QStringLiteral("新脚本")), true);
        ASSERT_TRUE(sheet);
        auto *edit = sheet->findChild<ShellScriptEditSheet *>();
        ASSERT_TRUE(edit);
        QComboBox *combo = edit->modePicker();
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, Qt::Key_Space);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(list);
        ASSERT_TRUE(read);
        ASSERT_EQ(QApplication::focusWidget(), list);
        // The list and its current entry, as the settings window's lists say.
        const QList<QAccessibleInterface *> whileUp = kvtest::focusedUnder(read);
        ASSERT_EQ(whileUp.size(), 2);
        EXPECT_EQ(whileUp.first(), read);
        EXPECT_EQ(whileUp.last()->text(QAccessible::Name), QStringLiteral("无工作目录"));
        EXPECT_FALSE(whileUp.last()->state().invisible);
        if (picked)
            QTest::keyClick(list, Qt::Key_Return);
        else
            QTest::keyClick(list, Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_FALSE(list->isVisible());
        edit->scriptEditor()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();

        QStringList focused;
        for (QAccessibleInterface *f : kvtest::focusedUnder(QAccessible::queryAccessibleInterface(sheet)))
            focused << f->text(QAccessible::Name);
        EXPECT_EQ(focused.join(QStringLiteral(", ")).toStdString(), "脚本内容");
        ASSERT_GE(read->childCount(), 1);
        for (int i = 0; i < read->childCount(); ++i) {
            EXPECT_TRUE(read->child(i)->state().invisible) << read->child(i)->text(QAccessible::Name).toStdString();
            EXPECT_FALSE(read->child(i)->state().focused) << read->child(i)->text(QAccessible::Name).toStdString();
        }
        EXPECT_TRUE(read->state().invisible);
    }
}
