#include "editors/AppProfileRow.h"
#include "editors/AppProfileSidebarView.h"
#include "editors/ApplicationListModel.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/MiniSwitch.h"
#include "fakes/FakeApplicationCatalogue.h"
#include "model/ConfigStore.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "platform/linux/XdgApplicationCatalogue.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct SidebarRig
{
    SidebarRig()
        : store(KestavonPaths(dir.path()))
    {
        apps.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
        apps.add(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器"));
        AppProfileSidebarView::Callbacks callbacks;
        callbacks.onSelectProfile = [this](const ProfileSelection &s) { selected << s; };
        callbacks.onSetConfigEnabled = [this](const ProfileSelection &s, bool on) {
            switched << qMakePair(s, on);
            store.setProfileConfigEnabled(s, on);
        };
        callbacks.onRemoveProfile = [this](const AppProfileBinding &b) { removed << b; };
        AppProfileSidebarView::Collaborators c;
        c.applications = &apps;
        c.chooseApplication = [this] { return answer; };
        sidebar = std::make_unique<AppProfileSidebarView>(store, callbacks, c);
        sidebar->resize(260, 500);
        sidebar->show();
    }
    void add(const QString &id, const QString &name)
    {
        answer = AppProfileSidebarView::Choice{id, name};
        QTest::mouseClick(sidebar->addButton(), Qt::LeftButton);
    }

    QTemporaryDir dir;
    ConfigStore store;
    FakeApplicationCatalogue apps;
    std::optional<AppProfileSidebarView::Choice> answer;
    QList<ProfileSelection> selected;
    QList<QPair<ProfileSelection, bool>> switched;
    QList<AppProfileBinding> removed;
    std::unique_ptr<AppProfileSidebarView> sidebar;
};

} // namespace

TEST(ProfileSidebar, GlobalRowAloneThenAddedApplicationsAppendedOff)
{
    SidebarRig rig;
    ASSERT_EQ(rig.sidebar->rows().size(), 1);
    AppProfileRow *global = rig.sidebar->rows().first();
    EXPECT_EQ(global->titleText(), QStringLiteral("全局"));
    EXPECT_TRUE(global->isSelected());
    EXPECT_TRUE(global->selectedDot()->isVisibleTo(global));
    EXPECT_EQ(global->configSwitch(), nullptr);
    QScopedPointer<QMenu> globalMenu(global->makeContextMenu(nullptr));
    EXPECT_TRUE(globalMenu->isEmpty());
    QTest::mouseClick(global, Qt::LeftButton);
    ASSERT_EQ(rig.selected.size(), 1);
    EXPECT_TRUE(rig.selected.first().isDefault());

    // A cancelled picker changes nothing.
    QTest::mouseClick(rig.sidebar->addButton(), Qt::LeftButton);
    EXPECT_TRUE(rig.store.appProfileBindings().isEmpty());

    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    rig.add(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器"));
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox again")); // duplicate: ignored
    const auto bindings = rig.store.appProfileBindings();
    ASSERT_EQ(bindings.size(), 2);
    EXPECT_EQ(bindings[1].bundleIdentifier, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_FALSE(bindings[1].configEnabled);
    // The stored file has the binding, the profile file exists.
    EXPECT_TRUE(QFile::exists(rig.store.profileURL(bindings[1].id)));
    QFile file(rig.store.bindingsURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("org.gnome.TextEditor"));

    const auto rows = rig.sidebar->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]->titleText(), QStringLiteral("文本编辑器"));
    EXPECT_FALSE(rows[2]->isSelected()); // the selection stays where it was
    EXPECT_DOUBLE_EQ(rows[2]->rowOpacity(), 0.55);
    EXPECT_FALSE(rows[2]->configSwitch()->isChecked());
    EXPECT_TRUE(rig.apps.iconRequests.contains(QStringLiteral("org.gnome.TextEditor")));
}

TEST(ProfileSidebar, SwitchContextMenuAndDeletion)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const AppProfileBinding binding = rig.store.appProfileBindings().first();
    const ProfileSelection selection = ProfileSelection::app(binding.id);
    AppProfileRow *row = rig.sidebar->rowFor(selection);
    ASSERT_NE(row, nullptr);

    QTest::mouseClick(row->configSwitch(), Qt::LeftButton);
    ASSERT_EQ(rig.switched.size(), 1);
    EXPECT_EQ(rig.switched[0], qMakePair(selection, true));
    EXPECT_TRUE(rig.store.appProfileBindings().first().configEnabled);
    EXPECT_EQ(rig.sidebar->rowFor(selection), row); // the same row, kept by id
    EXPECT_DOUBLE_EQ(row->rowOpacity(), 1.0);
    EXPECT_TRUE(row->configSwitch()->isChecked());

    QScopedPointer<QMenu> menu(row->makeContextMenu(nullptr));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("停用配置"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("删除"));
    actions[0]->trigger();
    EXPECT_EQ(rig.switched.last(), qMakePair(selection, false));
    EXPECT_DOUBLE_EQ(row->rowOpacity(), 0.55);
    QScopedPointer<QMenu> again(row->makeContextMenu(nullptr));
    EXPECT_EQ(again->actions().first()->text(), QStringLiteral("启用配置"));

    // Delete asks the window (which confirms); the column removes nothing itself.
    actions[2]->trigger();
    ASSERT_EQ(rig.removed.size(), 1);
    EXPECT_EQ(rig.removed[0].id, binding.id);
    EXPECT_EQ(rig.store.appProfileBindings().size(), 1);

    // Selecting follows the window; confirmed deletion removes the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(rig.selected.last(), selection);
    rig.sidebar->setSelectedProfile(selection);
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(rig.sidebar->rows().first()->isSelected());
    rig.store.deleteAppProfile(binding.id);
    EXPECT_EQ(rig.sidebar->rows().size(), 1);
    EXPECT_FALSE(QFile::exists(rig.store.profileURL(binding.id)));
}

// A row's menu, opened with the Menu key, is in the accessibility tree under the row while
// it is open, its entries by name.
TEST(ProfileSidebar, ARowsOpenMenuIsInTheAccessibilityTree)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    AppProfileRow *row = rig.sidebar->rows().last();
    QApplication::setActiveWindow(rig.sidebar.get());
    row->setFocus(Qt::TabFocusReason);
    QStringList entries;
    bool underTheRow = false;
    QTimer::singleShot(0, row, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAccessibleInterface *rowAccessible = QAccessible::queryAccessibleInterface(row);
        for (int i = 0; i < rowAccessible->childCount(); ++i) {
            QAccessibleInterface *child = rowAccessible->child(i);
            if (!child || child->object() != menu)
                continue;
            underTheRow = true;
            for (int j = 0; j < child->childCount(); ++j)
                if (child->child(j)->role() != QAccessible::Separator)
                    entries << child->child(j)->text(QAccessible::Name);
        }
        menu->close();
    });
    QTest::keyClick(row, Qt::Key_Menu);
    EXPECT_TRUE(underTheRow) << "the open menu is not in the tree";
    EXPECT_EQ(entries, (QStringList{QStringLiteral("启用配置"), QStringLiteral("删除")}));
}

// The picker reads installed applications from .desktop files, as data only.
TEST(ApplicationPicker, ListsDesktopEntriesByNameAndGivesTheirId)
{
    QTemporaryDir data;
    const QString apps = data.filePath(QStringLiteral("applications"));
    QDir().mkpath(apps + QStringLiteral("/kde"));
    const QString marker = data.filePath(QStringLiteral("ran"));
    auto write = [&](const QString &name, const QByteArray &body) {
        QFile f(apps + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    write(QStringLiteral("zed.desktop"),
          "[Desktop Entry]\nType=Application\nName=Zed Editor\nExec=touch " + marker.toUtf8() + "\nIcon=zed\n");
    write(QStringLiteral("kde/kate.desktop"), "[Desktop Entry]\nType=Application\nName=Kate\nExec=kate\n");
    write(QStringLiteral("hidden.desktop"), "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\nExec=x\n");
    XdgApplicationCatalogue catalogue({data.path()});

    ApplicationPickerDialog dialog(catalogue);
    ASSERT_EQ(dialog.visibleCount(), 2);
    EXPECT_EQ(dialog.listModel()->data(dialog.listModel()->index(0), Qt::DisplayRole).toString(), QStringLiteral("Kate"));
    EXPECT_FALSE(dialog.chooseButton()->isEnabled());
    dialog.setFilterText(QStringLiteral("zed"));
    ASSERT_EQ(dialog.visibleCount(), 1);
    const auto choice = dialog.currentChoice();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->applicationId, QStringLiteral("zed"));
    EXPECT_EQ(choice->displayName, QStringLiteral("Zed Editor"));
    EXPECT_EQ(catalogue.applicationIdForWindowClass(QStringLiteral("zed"), QStringLiteral("Zed")), choice->applicationId);
    dialog.setFilterText(QStringLiteral("kate"));
    EXPECT_EQ(dialog.currentChoice()->applicationId, QStringLiteral("kde-kate"));
    dialog.show();
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(marker)) << "an entry's command ran";
}

// A long application name ("ImageMagick (color depth=q16)" is a real desktop entry) takes
// one line cut with an ellipsis; no row grows past the column, and every row's switch and
// the selection dot stay in view.
TEST(ProfileSidebar, LongNamesNeverPushTheSwitchOutOfView)
{
    const QString names[] = {
        QStringLiteral("ImageMagick (color depth=q16)"),
        QString(1000, u'长'),
        QStringLiteral("两行\n的名字 with a rather long second line"),
        QStringLiteral("超长\u2028名字") + QString(100000, u'名'),
        QStringLiteral("Firefox"),
    };
    SidebarRig rig;
    for (const QString &name : names)
        rig.add(QStringLiteral("org.example.") + QString::number(qHash(name)), name);
    QApplication::processEvents();
    const QList<AppProfileRow *> rows = rig.sidebar->rows();
    ASSERT_EQ(rows.size(), 6);
    const QRect view = rig.sidebar->rect();
    auto inView = [&](const QWidget *w) {
        return view.contains(QRect(w->mapTo(rig.sidebar.get(), QPoint(0, 0)), w->size()));
    };
    EXPECT_TRUE(inView(rows.first()->selectedDot())) << "the selection dot";
    for (int i = 1; i < rows.size(); ++i) {
        const AppProfileRow *row = rows.at(i);
        const QString name = names[i - 1];
        SCOPED_TRACE(name.left(40).toStdString());
        EXPECT_LE(row->width(), view.width());
        EXPECT_TRUE(inView(row->configSwitch())) << "the switch";
        const QRect title = row->titleLabel()->geometry();
        EXPECT_LE(title.right(), row->configSwitch()->geometry().left());
        EXPECT_FALSE(row->shownTitle().contains(u'\n'));
        EXPECT_FALSE(row->shownTitle().contains(QChar::LineSeparator));
        EXPECT_LE(QFontMetrics(row->titleLabel()->font()).horizontalAdvance(row->shownTitle()), title.width());
        if (name == QStringLiteral("Firefox"))
            EXPECT_EQ(row->shownTitle(), name);
        else
            EXPECT_TRUE(row->shownTitle().endsWith(QChar(0x2026))) << row->shownTitle().toStdString();
    }
}

// "选择" is on as soon as an application is selected, however it was selected, and off
// while none is.
TEST(ApplicationPicker, ChooseIsOnWheneverAnApplicationIsSelected)
{
    FakeApplicationCatalogue apps;
    apps.add(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器"));
    apps.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    apps.add(QStringLiteral("kde-kate"), QStringLiteral("Kate"));
    ApplicationPickerDialog dialog(apps);
    dialog.show();
    QListView *list = dialog.listView();
    auto rowCentre = [list](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    ASSERT_FALSE(dialog.chooseButton()->isEnabled());
    struct Step
    {
        const char *what;
        std::function<void()> act;
        bool on;
    } steps[] = {
        {"a click on a row", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1)); }, true},
        {"a click on another row", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2)); }, true},
        {"Ctrl+click takes it back",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2)); }, false},
        {"a click on the same row again", [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2)); }, true},
        {"the arrow key", [&] { QTest::keyClick(list, Qt::Key_Up); }, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(dialog.chooseButton()->isEnabled(), step.on);
        EXPECT_EQ(dialog.currentChoice().has_value(), step.on);
    }
}

// Many profiles: every profile has its row, shown in the stored order, also in a column
// made on a store that has them already; and a new list (a restore) replaces them all.
TEST(ProfileSidebar, ManyProfilesAllGetTheirRowsInOrder)
{
    SidebarRig rig;
    QList<AppProfileBinding> bindings;
    for (int i = 0; i < 700; ++i)
        bindings.append({QUuid::createUuid(), QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i),
                         i % 3 == 0});
    KestavonFullBackup backup(rig.store.defaultConfiguration(), {}, rig.store.globalStickyNotes(), WheelWakeSettings());
    for (const AppProfileBinding &b : bindings)
        backup.appProfiles.append({b, ConfigStore::newDefaultConfiguration()});
    for (int round = 0; round < 2; ++round) {
        WakeSettingsStore wake(KestavonPaths(rig.dir.path()), &rig.store);
        ASSERT_EQ(rig.store.restoreFullBackup(backup, wake), std::nullopt);
        const QList<AppProfileRow *> rows = rig.sidebar->rows();
        ASSERT_EQ(rows.size(), bindings.size() + 1);
        // Laid out once the event loop runs.
        const auto laidOut = [](QWidget *top, const QList<AppProfileRow *> &r) {
            for (qsizetype i = 1; i < r.size(); ++i)
                if (r.at(i)->mapTo(top, QPoint()).y() <= r.at(i - 1)->mapTo(top, QPoint()).y())
                    return false;
            return true;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(rig.sidebar.get(), rows); }, 60000));
        int lastY = rows.first()->mapTo(rig.sidebar.get(), QPoint()).y();
        for (int i = 0; i < bindings.size(); ++i) {
            AppProfileRow *row = rows.at(i + 1);
            ASSERT_EQ(row->titleText(), bindings.at(i).displayName) << i;
            ASSERT_TRUE(row->isVisibleTo(rig.sidebar.get())) << i;
            const int y = row->mapTo(rig.sidebar.get(), QPoint()).y();
            ASSERT_GT(y, lastY) << i;
            lastY = y;
        }
        // A column made on a store that has them already (the program's start) shows them too.
        AppProfileSidebarView::Collaborators c;
        c.applications = &rig.apps;
        AppProfileSidebarView fresh(rig.store, {}, c);
        fresh.resize(260, 500);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(&fresh, fresh.rows()); }, 60000));
        ASSERT_EQ(fresh.rows().size(), bindings.size() + 1);
        EXPECT_TRUE(fresh.rows().at(1)->isVisibleTo(&fresh));
        EXPECT_TRUE(fresh.rows().last()->isVisibleTo(&fresh));
        EXPECT_GT(fresh.rows().last()->mapTo(&fresh, QPoint()).y(), fresh.rows().at(1)->mapTo(&fresh, QPoint()).y());
        // The scrolled content holds the last row (it can be scrolled to).
        auto *area = fresh.findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        const QWidget *content = area->widget();
        const int lastBottom = fresh.rows().last()->mapTo(content, QPoint(0, fresh.rows().last()->height())).y();
        EXPECT_GE(content->height(), lastBottom);
        // The second round: other profiles in place of these.
        for (int i = 0; i < bindings.size(); ++i)
            bindings[i].id = QUuid::createUuid();
        for (int i = 0; i < backup.appProfiles.size(); ++i)
            backup.appProfiles[i].binding = bindings.at(i);
    }
}

namespace {

// A window that, like the settings window, asks the column for its stops whenever the
// focus moves on: also when Qt moves it off a row that is being hidden.
class StopsAskingWindow : public QWidget
{
public:
    AppProfileSidebarView *column = nullptr;
    int asked = 0;

protected:
    bool focusNextPrevChild(bool next) override
    {
        ++asked;
        for (QWidget *stop : column->tabStops()) {
            if (stop && stop->isVisible() && stop->focusPolicy() != Qt::NoFocus) {
                stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return QWidget::focusNextPrevChild(next);
    }
};

// A backup of the given number of new profiles, for restores that replace the column's rows.
KestavonFullBackup backupOf(ConfigStore &store, int count, QList<AppProfileBinding> *bindings = nullptr)
{
    KestavonFullBackup backup(store.defaultConfiguration(), {}, store.globalStickyNotes(), WheelWakeSettings());
    for (int i = 0; i < count; ++i) {
        const AppProfileBinding b{QUuid::createUuid(), QStringLiteral("org.example.new%1").arg(i),
                                  QStringLiteral("新应用 %1").arg(i), true};
        backup.appProfiles.append({b, ConfigStore::newDefaultConfiguration()});
        if (bindings)
            bindings->append(b);
    }
    return backup;
}

} // namespace

// The focus on a row that a change of the list removes moves on to a stop that exists:
// the column's stops are whole at every moment of the change, and the focus stays on a
// row that stays.
TEST(ProfileSidebar, TheFocusOnARowThatGoesMovesToALiveStop)
{
    QTemporaryDir dir;
    ConfigStore store{KestavonPaths(dir.path())};
    FakeApplicationCatalogue apps;
    StopsAskingWindow window;
    AppProfileSidebarView::Collaborators c;
    c.applications = &apps;
    auto *column = new AppProfileSidebarView(store, {}, c, &window);
    window.column = column;
    column->resize(260, 500);
    window.resize(260, 500);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.addAppProfile(QStringLiteral("org.example.old%1").arg(i), QStringLiteral("旧应用 %1").arg(i)));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The last row's switch has the focus; a restore brings one profile in place of three.
    QWidget *focused = column->rows().last()->configSwitch();
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); }, 10000));
    {
        WakeSettingsStore wake(KestavonPaths(dir.path()), &store);
        ASSERT_EQ(store.restoreFullBackup(backupOf(store, 1), wake), std::nullopt);
    }
    ASSERT_EQ(column->rows().size(), 2);
    EXPECT_GT(window.asked, 0);
    QWidget *now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(column->tabStops().contains(now));
    EXPECT_TRUE(now->isVisible());

    // A row that stays keeps the focus while rows before it go and its block lays its rows
    // out again.
    QList<AppProfileBinding> bindings;
    {
        WakeSettingsStore wake(KestavonPaths(dir.path()), &store);
        ASSERT_EQ(store.restoreFullBackup(backupOf(store, 60, &bindings), wake), std::nullopt);
    }
    AppProfileRow *keep = column->rowFor(ProfileSelection::app(bindings.at(20).id));
    ASSERT_NE(keep, nullptr);
    keep->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keep->hasFocus(); }, 10000));
    for (int i = 0; i < 10; ++i)
        store.deleteAppProfile(bindings.at(i).id);
    ASSERT_EQ(column->rows().size(), 51);
    EXPECT_EQ(column->rowFor(ProfileSelection::app(bindings.at(20).id)), keep);
    EXPECT_TRUE(keep->hasFocus());
}

// A row's menu acts on the profile it was opened for, even when a change of the list gives
// that row to another profile while the menu is open.
TEST(ProfileSidebar, AnOpenMenuActsOnItsOwnProfileWhenItsRowServesAnother)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const AppProfileBinding old = rig.store.appProfileBindings().first();
    AppProfileRow *row = rig.sidebar->rowFor(ProfileSelection::app(old.id));
    ASSERT_NE(row, nullptr);
    QScopedPointer<QMenu> menu(row->makeContextMenu(nullptr));

    // A restore replaces the profile; its row serves the new one.
    QList<AppProfileBinding> bindings;
    {
        WakeSettingsStore wake(KestavonPaths(rig.dir.path()), &rig.store);
        ASSERT_EQ(rig.store.restoreFullBackup(backupOf(rig.store, 1, &bindings), wake), std::nullopt);
    }
    ASSERT_EQ(rig.sidebar->rowFor(ProfileSelection::app(bindings.first().id)), row);

    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    actions[0]->trigger(); // 停用配置 of a profile that is gone
    actions[2]->trigger(); // 删除 of a profile that is gone
    for (const auto &s : std::as_const(rig.switched))
        EXPECT_FALSE(s.first == ProfileSelection::app(bindings.first().id));
    EXPECT_TRUE(rig.store.appProfileBindings().first().configEnabled);
    for (const AppProfileBinding &b : std::as_const(rig.removed))
        EXPECT_NE(b.id, bindings.first().id);
}
