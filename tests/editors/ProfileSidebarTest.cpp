#include "editors/AppProfileListModel.h"
#include "editors/AppProfileListView.h"
#include "editors/AppProfileSidebarView.h"
#include "editors/ApplicationListModel.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/EditorColors.h"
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
#include <QScrollBar>
#include <QSignalSpy>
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
    AppProfileListView *list() const { return sidebar->listView(); }
    AppProfileListModel *rows() const { return sidebar->listModel(); }
    QString title(int row) const { return rows()->titleAt(row); }
    bool isSelected(int row) const { return rows()->index(row).data(AppProfileListModel::EditedRole).toBool(); }
    bool switchOn(int row) const { return rows()->configEnabledAt(row); }
    int rowFor(const ProfileSelection &selection) const { return rows()->rowOf(selection); }
    // A click on a part of a row, as the pointer makes it.
    void click(int row, AppProfileListView::Part part = AppProfileListView::Part::row, QPoint offset = {}) const
    {
        const QRect r = list()->partRect(row, part);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, offset.isNull() ? r.center() : r.topLeft() + offset);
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
    ASSERT_EQ(rig.rows()->rowCount(), 1);
    EXPECT_EQ(rig.title(0), QStringLiteral("全局"));
    EXPECT_TRUE(rig.isSelected(0));
    // The edited global row shows its accent dot, drawn in the row.
    const QRect dot = rig.list()->partRect(0, AppProfileListView::Part::selectedDot);
    ASSERT_FALSE(dot.isEmpty());
    EXPECT_TRUE(rig.list()->partRect(0, AppProfileListView::Part::row).contains(dot));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.sidebar.get()));
    const QImage painted = rig.list()->viewport()->grab().toImage();
    const QColor atDot = painted.pixelColor(dot.center() * painted.devicePixelRatio());
    EXPECT_EQ(atDot.rgb(), EditorColors::accent(rig.list()->palette()).rgb());
    EXPECT_TRUE(rig.list()->partRect(0, AppProfileListView::Part::configSwitch).isEmpty());
    QScopedPointer<QMenu> globalMenu(rig.list()->makeContextMenu(0, nullptr));
    EXPECT_TRUE(globalMenu->isEmpty());
    rig.click(0);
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

    ASSERT_EQ(rig.rows()->rowCount(), 3);
    EXPECT_EQ(rig.title(2), QStringLiteral("文本编辑器"));
    EXPECT_FALSE(rig.isSelected(2)); // the selection stays where it was
    EXPECT_DOUBLE_EQ(rig.list()->rowOpacity(2), 0.55);
    EXPECT_FALSE(rig.switchOn(2));
    // The row's icon is the application's, looked up when the row is drawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.apps.iconRequests.contains(QStringLiteral("org.gnome.TextEditor")); },
                                10000));
}

TEST(ProfileSidebar, SwitchContextMenuAndDeletion)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const AppProfileBinding binding = rig.store.appProfileBindings().first();
    const ProfileSelection selection = ProfileSelection::app(binding.id);
    const int row = rig.rowFor(selection);
    ASSERT_EQ(row, 1);

    rig.click(row, AppProfileListView::Part::configSwitch);
    ASSERT_EQ(rig.switched.size(), 1);
    EXPECT_EQ(rig.switched[0], qMakePair(selection, true));
    EXPECT_TRUE(rig.store.appProfileBindings().first().configEnabled);
    EXPECT_EQ(rig.rowFor(selection), row); // the same row, kept by id
    EXPECT_DOUBLE_EQ(rig.list()->rowOpacity(row), 1.0);
    EXPECT_TRUE(rig.switchOn(row));

    QScopedPointer<QMenu> menu(rig.list()->makeContextMenu(row, nullptr));
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("停用配置"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("删除"));
    actions[0]->trigger();
    EXPECT_EQ(rig.switched.last(), qMakePair(selection, false));
    EXPECT_DOUBLE_EQ(rig.list()->rowOpacity(row), 0.55);
    QScopedPointer<QMenu> again(rig.list()->makeContextMenu(row, nullptr));
    EXPECT_EQ(again->actions().first()->text(), QStringLiteral("启用配置"));

    // Delete asks the window (which confirms); the column removes nothing itself.
    actions[2]->trigger();
    ASSERT_EQ(rig.removed.size(), 1);
    EXPECT_EQ(rig.removed[0].id, binding.id);
    EXPECT_EQ(rig.store.appProfileBindings().size(), 1);

    // Selecting follows the window; confirmed deletion removes the row.
    rig.click(row, AppProfileListView::Part::row, QPoint(40, 10));
    EXPECT_EQ(rig.selected.last(), selection);
    rig.sidebar->setSelectedProfile(selection);
    EXPECT_TRUE(rig.isSelected(row));
    EXPECT_FALSE(rig.isSelected(0));
    rig.store.deleteAppProfile(binding.id);
    EXPECT_EQ(rig.rows()->rowCount(), 1);
    EXPECT_FALSE(QFile::exists(rig.store.profileURL(binding.id)));
}

// The rows' model only reads the store: it is made over a store it cannot change, and
// follows the store's list all the same.
TEST(ProfileSidebar, TheRowsModelReadsTheStoreOnly)
{
    EXPECT_TRUE((std::is_constructible_v<AppProfileListModel, const ConfigStore &, const ApplicationCatalogue &>));
    SidebarRig rig;
    const ConfigStore &readOnly = rig.store;
    AppProfileListModel rows(readOnly, rig.apps);
    EXPECT_EQ(rows.rowCount(), 1);
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.titleAt(1), QStringLiteral("Firefox"));
}

// A switch that turns is told (what a screen reader hears of it follows that), once per
// turn; one whose profile's state did not change (the owner refused it) is not.
TEST(ProfileSidebar, AListTellsWhenARowsSwitchTurned)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const ProfileSelection selection = ProfileSelection::app(rig.store.appProfileBindings().first().id);
    QSignalSpy turned(rig.list(), &AppProfileListView::configSwitchTurned);
    rig.click(rig.rowFor(selection), AppProfileListView::Part::configSwitch);
    ASSERT_EQ(turned.count(), 1);
    EXPECT_EQ(turned.first().first().value<ProfileSelection>(), selection);
    rig.list()->toggleConfig(rig.rowFor(selection));
    EXPECT_EQ(turned.count(), 2);

    AppProfileListView::Callbacks refusing;
    refusing.onSetConfigEnabled = [](const ProfileSelection &, bool) {};
    rig.list()->setCallbacks(refusing);
    rig.list()->toggleConfig(rig.rowFor(selection));
    EXPECT_EQ(turned.count(), 2);
}

// A row's menu, opened with the Menu key, is in the accessibility tree under the row while
// it is open, its entries by name.
TEST(ProfileSidebar, ARowsOpenMenuIsInTheAccessibilityTree)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    AppProfileListView *list = rig.list();
    const int row = rig.rows()->rowCount() - 1;
    QApplication::setActiveWindow(rig.sidebar.get());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(rig.rows()->index(row));
    QStringList entries;
    bool underTheRow = false;
    const auto look = [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        QAccessibleInterface *rowAccessible = QAccessible::queryAccessibleInterface(list)->child(row);
        for (int i = 0; rowAccessible && i < rowAccessible->childCount(); ++i) {
            QAccessibleInterface *child = rowAccessible->child(i);
            if (!child || child->object() != menu)
                continue;
            underTheRow = true;
            for (int j = 0; j < child->childCount(); ++j)
                if (child->child(j)->role() != QAccessible::Separator)
                    entries << child->child(j)->text(QAccessible::Name);
        }
        menu->close();
        return true;
    };
    QTest::keyClick(list, Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor(look, 10000)) << "no menu opened";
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
    ASSERT_EQ(rig.rows()->rowCount(), 6);
    using Part = AppProfileListView::Part;
    AppProfileListView *list = rig.list();
    const QRect view = rig.sidebar->rect();
    // A part of a row, in the column's coordinates.
    auto inColumn = [&](int row, Part part) {
        const QRect r = list->partRect(row, part);
        return QRect(list->viewport()->mapTo(rig.sidebar.get(), r.topLeft()), r.size());
    };
    auto inView = [&](int row, Part part) { return view.contains(inColumn(row, part)); };
    EXPECT_TRUE(inView(0, Part::selectedDot)) << "the selection dot";
    for (int i = 1; i < rig.rows()->rowCount(); ++i) {
        const QString name = names[i - 1];
        SCOPED_TRACE(name.left(40).toStdString());
        EXPECT_LE(inColumn(i, Part::row).width(), view.width());
        EXPECT_TRUE(inView(i, Part::configSwitch)) << "the switch";
        const QRect title = list->partRect(i, Part::title);
        EXPECT_LE(title.right(), list->partRect(i, Part::configSwitch).left());
        const QString shown = list->shownTitle(i);
        EXPECT_FALSE(shown.contains(u'\n'));
        EXPECT_FALSE(shown.contains(QChar::LineSeparator));
        EXPECT_LE(QFontMetrics(AppProfileRowDelegate::titleFont(rig.isSelected(i))).horizontalAdvance(shown),
                  title.width());
        if (name == QStringLiteral("Firefox"))
            EXPECT_EQ(shown, name);
        else
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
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
    // The top of each row in the column, in order.
    const auto rowTops = [](AppProfileSidebarView *column) {
        QList<int> tops;
        AppProfileListView *list = column->listView();
        for (int row = 0; row < list->model()->rowCount(); ++row)
            tops << list->viewport()->mapTo(column, list->visualRect(list->model()->index(row, 0)).topLeft()).y();
        return tops;
    };
    // Laid out once the event loop runs: each row below the one before it, inside the list.
    const auto laidOut = [](AppProfileSidebarView *column, const QList<int> &tops) {
        for (qsizetype i = 1; i < tops.size(); ++i)
            if (tops.at(i) <= tops.at(i - 1))
                return false;
        const QRect last = column->listView()->visualRect(column->listModel()->index(int(tops.size()) - 1));
        return column->listView()->viewport()->rect().contains(last);
    };
    for (int round = 0; round < 2; ++round) {
        WakeSettingsStore wake(KestavonPaths(rig.dir.path()), &rig.store);
        ASSERT_EQ(rig.store.restoreFullBackup(backup, wake), std::nullopt);
        ASSERT_EQ(rig.rows()->rowCount(), bindings.size() + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(rig.sidebar.get(), rowTops(rig.sidebar.get())); }, 60000));
        for (int i = 0; i < bindings.size(); ++i) {
            ASSERT_EQ(rig.title(i + 1), bindings.at(i).displayName) << i;
            ASSERT_EQ(rig.switchOn(i + 1), bindings.at(i).configEnabled) << i;
        }
        // A column made on a store that has them already (the program's start) shows them too.
        AppProfileSidebarView::Collaborators c;
        c.applications = &rig.apps;
        AppProfileSidebarView fresh(rig.store, {}, c);
        fresh.resize(260, 500);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(&fresh, rowTops(&fresh)); }, 60000));
        ASSERT_EQ(fresh.listModel()->rowCount(), bindings.size() + 1);
        EXPECT_EQ(fresh.listModel()->titleAt(1), bindings.first().displayName);
        EXPECT_EQ(fresh.listModel()->titleAt(int(bindings.size())), bindings.last().displayName);
        const QList<int> tops = rowTops(&fresh);
        EXPECT_GT(tops.last(), tops.at(1));
        // The scrolled content holds the last row (it can be scrolled to).
        auto *area = fresh.findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        const QWidget *content = area->widget();
        AppProfileListView *list = fresh.listView();
        const QRect last = list->visualRect(fresh.listModel()->index(int(bindings.size())));
        const int lastBottom = list->viewport()->mapTo(content, last.bottomLeft()).y();
        EXPECT_GE(content->height(), lastBottom);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        EXPECT_TRUE(area->viewport()->rect().contains(
            QRect(list->viewport()->mapTo(area->viewport(), last.topLeft()), last.size())))
            << "the last row cannot be scrolled into sight";
        // The second round: other profiles in place of these.
        for (int i = 0; i < bindings.size(); ++i)
            bindings[i].id = QUuid::createUuid();
        for (int i = 0; i < backup.appProfiles.size(); ++i)
            backup.appProfiles[i].binding = bindings.at(i);
    }
}

namespace {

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

// The focus on a row that a change of the list removes moves on to a row that exists: the
// list keeps the focus and its current row is a live one; and the current row stays on a
// profile that stays.
TEST(ProfileSidebar, TheFocusOnARowThatGoesMovesToALiveStop)
{
    QTemporaryDir dir;
    ConfigStore store{KestavonPaths(dir.path())};
    FakeApplicationCatalogue apps;
    QWidget window;
    AppProfileSidebarView::Collaborators c;
    c.applications = &apps;
    auto *column = new AppProfileSidebarView(store, {}, c, &window);
    column->resize(260, 500);
    window.resize(260, 500);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.addAppProfile(QStringLiteral("org.example.old%1").arg(i), QStringLiteral("旧应用 %1").arg(i)));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    AppProfileListView *list = column->listView();
    AppProfileListModel *rows = column->listModel();

    // The last row is current in the focused list; a restore brings one profile in place of three.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(rows->index(rows->rowCount() - 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 10000));
    {
        WakeSettingsStore wake(KestavonPaths(dir.path()), &store);
        ASSERT_EQ(store.restoreFullBackup(backupOf(store, 1), wake), std::nullopt);
    }
    ASSERT_EQ(rows->rowCount(), 2);
    QWidget *now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now, list);
    EXPECT_TRUE(now->isVisible());
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_LT(list->currentIndex().row(), rows->rowCount());

    // A row that stays stays current, with the focus, while rows before it go.
    QList<AppProfileBinding> bindings;
    {
        WakeSettingsStore wake(KestavonPaths(dir.path()), &store);
        ASSERT_EQ(store.restoreFullBackup(backupOf(store, 60, &bindings), wake), std::nullopt);
    }
    const ProfileSelection keep = ProfileSelection::app(bindings.at(20).id);
    ASSERT_GT(rows->rowOf(keep), 0);
    list->setCurrentIndex(rows->index(rows->rowOf(keep)));
    for (int i = 0; i < 10; ++i)
        store.deleteAppProfile(bindings.at(i).id);
    ASSERT_EQ(rows->rowCount(), 51);
    EXPECT_EQ(rows->selectionAt(list->currentIndex().row()), keep);
    EXPECT_TRUE(list->hasFocus());
}

// A row's menu acts on the profile it was opened for, even when a change of the list gives
// that row to another profile while the menu is open.
TEST(ProfileSidebar, AnOpenMenuActsOnItsOwnProfileWhenItsRowServesAnother)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    const AppProfileBinding old = rig.store.appProfileBindings().first();
    const int row = rig.rowFor(ProfileSelection::app(old.id));
    ASSERT_GT(row, 0);
    QScopedPointer<QMenu> menu(rig.list()->makeContextMenu(row, nullptr));

    // A restore replaces the profile; its row serves the new one.
    QList<AppProfileBinding> bindings;
    {
        WakeSettingsStore wake(KestavonPaths(rig.dir.path()), &rig.store);
        ASSERT_EQ(rig.store.restoreFullBackup(backupOf(rig.store, 1, &bindings), wake), std::nullopt);
    }
    ASSERT_EQ(rig.rowFor(ProfileSelection::app(bindings.first().id)), row);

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

// From the keyboard the list is one stop with a current row: it starts on the edited
// profile's row, ↑ ↓ move it, Space turns an application row's switch (and picks the
// global row, which has none), Return picks the row's profile.
TEST(ProfileSidebar, TheKeysActOnTheCurrentRow)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    rig.add(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("文本编辑器"));
    const ProfileSelection firefox = rig.rows()->selectionAt(1);
    const ProfileSelection editor = rig.rows()->selectionAt(2);
    rig.sidebar->setSelectedProfile(editor);
    QApplication::setActiveWindow(rig.sidebar.get());
    AppProfileListView *list = rig.list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 10000));
    EXPECT_EQ(list->currentIndex().row(), 2) << "the list starts on the edited profile's row";

    struct Step
    {
        const char *what;
        Qt::Key key;
        int currentAfter;
        std::optional<QPair<ProfileSelection, bool>> switched;
        std::optional<ProfileSelection> selected;
    } steps[] = {
        {"Space turns the switch on", Qt::Key_Space, 2, qMakePair(editor, true), std::nullopt},
        {"↑ moves up", Qt::Key_Up, 1, std::nullopt, std::nullopt},
        {"Return picks the row", Qt::Key_Return, 1, std::nullopt, firefox},
        {"Space turns its switch on", Qt::Key_Space, 1, qMakePair(firefox, true), std::nullopt},
        {"Space turns it off again", Qt::Key_Space, 1, qMakePair(firefox, false), std::nullopt},
        {"↑ to the global row", Qt::Key_Up, 0, std::nullopt, std::nullopt},
        {"Space picks the global row", Qt::Key_Space, 0, std::nullopt, ProfileSelection::defaultProfile()},
        {"↓ moves down", Qt::Key_Down, 1, std::nullopt, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const qsizetype switchedBefore = rig.switched.size();
        const qsizetype selectedBefore = rig.selected.size();
        QTest::keyClick(list, step.key);
        EXPECT_EQ(list->currentIndex().row(), step.currentAfter);
        EXPECT_TRUE(list->hasFocus());
        if (step.switched) {
            ASSERT_EQ(rig.switched.size(), switchedBefore + 1);
            EXPECT_EQ(rig.switched.last(), *step.switched);
            EXPECT_EQ(rig.switchOn(step.currentAfter), step.switched->second);
        } else {
            EXPECT_EQ(rig.switched.size(), switchedBefore);
        }
        if (step.selected) {
            ASSERT_EQ(rig.selected.size(), selectedBefore + 1);
            EXPECT_EQ(rig.selected.last(), *step.selected);
        } else {
            EXPECT_EQ(rig.selected.size(), selectedBefore);
        }
    }
}

// A screen reader finds each row as a list item named by its profile, the edited one
// selected, and under an application row its switch: a check box "启用配置" with the
// profile's state, on the row's place on the screen, that turns when pressed. A row that
// goes leaves the tree.
TEST(ProfileSidebar, AScreenReaderFindsEveryRowAndItsSwitch)
{
    SidebarRig rig;
    rig.add(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.sidebar.get()));
    AppProfileListView *list = rig.list();
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->role(), QAccessible::List);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("应用配置列表"));
    ASSERT_EQ(tree->childCount(), 2);

    QAccessibleInterface *global = tree->child(0);
    QAccessibleInterface *firefox = tree->child(1);
    ASSERT_TRUE(global && firefox);
    EXPECT_EQ(global->role(), QAccessible::ListItem);
    EXPECT_EQ(global->text(QAccessible::Name), QStringLiteral("全局"));
    EXPECT_EQ(global->text(QAccessible::Description), QStringLiteral("未单独配置的应用均适用"));
    EXPECT_TRUE(global->state().selected);
    EXPECT_EQ(global->childCount(), 0);
    EXPECT_EQ(firefox->text(QAccessible::Name), QStringLiteral("Firefox"));
    EXPECT_EQ(firefox->text(QAccessible::Description), QStringLiteral("未启用配置"));
    EXPECT_FALSE(firefox->state().selected);
    EXPECT_FALSE(firefox->state().invisible);
    EXPECT_EQ(tree->indexOfChild(firefox), 1);
    EXPECT_EQ(firefox->parent(), tree);
    const QRect rowRect = list->partRect(1, AppProfileListView::Part::row);
    EXPECT_EQ(firefox->rect(), QRect(list->viewport()->mapToGlobal(rowRect.topLeft()), rowRect.size()));
    EXPECT_EQ(tree->childAt(firefox->rect().center().x(), firefox->rect().center().y()), firefox);

    ASSERT_EQ(firefox->childCount(), 1);
    QAccessibleInterface *toggle = firefox->child(0);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("启用配置"));
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_FALSE(toggle->state().checked);
    EXPECT_EQ(toggle->parent(), firefox);
    const QRect switchRect = list->partRect(1, AppProfileListView::Part::configSwitch);
    EXPECT_EQ(toggle->rect(), QRect(list->viewport()->mapToGlobal(switchRect.topLeft()), switchRect.size()));
    ASSERT_TRUE(toggle->actionInterface());
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_EQ(rig.switched.size(), 1);
    EXPECT_TRUE(rig.switched.last().second);
    EXPECT_TRUE(toggle->state().checked);
    EXPECT_EQ(firefox->text(QAccessible::Description), QStringLiteral("已启用配置"));
    // The same interfaces while the row is there.
    EXPECT_EQ(tree->child(1), firefox);
    EXPECT_EQ(firefox->child(0), toggle);
    // Pressing the row picks its profile.
    firefox->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_FALSE(rig.selected.isEmpty());
    EXPECT_EQ(rig.selected.last(), rig.rows()->selectionAt(1));

    const QAccessible::Id gone = QAccessible::uniqueId(firefox);
    rig.store.deleteAppProfile(rig.store.appProfileBindings().first().id);
    EXPECT_EQ(tree->childCount(), 1);
    EXPECT_EQ(QAccessible::accessibleInterface(gone), nullptr);
}

// With more profiles than the column shows, a screen reader reads the list as it shows:
// its extents are the part the area around it shows (they were the whole list, 52 px a
// row: 1,040,052 px at 20,000 profiles), a row out of that part is neither visible nor on
// the screen and no point there finds it, and a long name reads as the row draws it, cut
// with "…" (it was read whole).
TEST(ProfileSidebar, AScreenReaderReadsTheListAsItShows)
{
    SidebarRig rig;
    const QString longName = QString(32'767, QChar(u'名'));
    rig.store.addAppProfile(QStringLiteral("org.example.long"), longName);
    for (int i = 0; i < 30; ++i)
        rig.store.addAppProfile(QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.sidebar.get()));
    AppProfileListView *list = rig.list();
    auto *area = rig.sidebar->findChild<QScrollArea *>();
    ASSERT_TRUE(area);
    ASSERT_EQ(rig.rows()->rowCount(), 32);
    ASSERT_GT(list->height(), area->viewport()->height()) << "the column is too tall for this test";
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(tree);
    const auto shownPart = [&] {
        const QRect inArea(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        return inArea.intersected(QRect(list->mapToGlobal(QPoint(0, 0)), list->size()));
    };

    const struct
    {
        const char *what;
        bool toBottom;
        int shownRow, hiddenRow;
    } cases[] = {{"at the top", false, 1, 31}, {"at the bottom", true, 31, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        area->verticalScrollBar()->setValue(c.toBottom ? area->verticalScrollBar()->maximum() : 0);
        EXPECT_EQ(tree->rect(), shownPart());
        EXPECT_LE(tree->rect().height(), area->viewport()->height());
        QAccessibleInterface *shown = tree->child(c.shownRow);
        QAccessibleInterface *hidden = tree->child(c.hiddenRow);
        ASSERT_TRUE(shown && hidden);
        EXPECT_FALSE(shown->state().invisible);
        EXPECT_TRUE(hidden->state().invisible) << "a row out of sight says it shows";
        EXPECT_TRUE(hidden->state().offscreen);
        EXPECT_EQ(tree->childAt(shown->rect().center().x(), shown->rect().center().y()), shown);
        EXPECT_EQ(tree->childAt(hidden->rect().center().x(), hidden->rect().center().y()), nullptr);
    }

    int longRow = 0;
    while (longRow < rig.rows()->rowCount() && rig.title(longRow) != longName)
        ++longRow;
    ASSERT_LT(longRow, rig.rows()->rowCount());
    const QString name = tree->child(longRow)->text(QAccessible::Name);
    EXPECT_LT(name.size(), 200) << "the name repeats the whole of it";
    EXPECT_TRUE(name.startsWith(QStringLiteral("名名")));
    EXPECT_TRUE(name.endsWith(QChar(0x2026)));
    EXPECT_EQ(name, list->shownTitle(longRow));
    const int shortRow = longRow == 1 ? 2 : 1;
    EXPECT_EQ(tree->child(shortRow)->text(QAccessible::Name), rig.title(shortRow)) << "a name that fits reads whole";
}

// A change of the list reaches the view as small as it is: a switch or a name changes the
// row's contents, an added or deleted profile one row, and the current row stays on its
// profile; a restore that replaces every profile keeps the current row where it stays.
TEST(ProfileSidebar, ChangesOfTheListReachTheViewAsSmallAsTheyAre)
{
    SidebarRig rig;
    for (int i = 0; i < 5; ++i)
        rig.add(QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i));
    AppProfileListModel *rows = rig.rows();
    AppProfileListView *list = rig.list();
    const ProfileSelection third = rows->selectionAt(3);
    list->setCurrentIndex(rows->index(3));
    QSignalSpy resets(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    struct Step
    {
        const char *what;
        std::function<void()> change;
        int resets, inserted, removed;
        bool dataChanged;
    } steps[] = {
        {"a switch", [&] { rig.store.setProfileConfigEnabled(third, true); }, 0, 0, 0, true},
        {"an added profile", [&] { rig.add(QStringLiteral("org.example.new"), QStringLiteral("新")); }, 0, 1, 0, false},
        {"a deleted profile", [&] { rig.store.deleteAppProfile(*rows->selectionAt(1).appID()); }, 0, 0, 1, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        for (QSignalSpy *spy : {&resets, &inserted, &removed, &changed})
            spy->clear();
        step.change();
        EXPECT_EQ(resets.size(), step.resets);
        EXPECT_EQ(inserted.size(), step.inserted);
        EXPECT_EQ(removed.size(), step.removed);
        if (step.dataChanged) {
            EXPECT_FALSE(changed.isEmpty());
        }
        EXPECT_EQ(rows->selectionAt(list->currentIndex().row()), third);
        for (int row = 1; row < rows->rowCount(); ++row)
            EXPECT_EQ(rows->titleAt(row), rig.store.appProfileBindings().at(row - 1).displayName);
    }
    EXPECT_TRUE(rig.switchOn(rows->rowOf(third)));

    // A restore: the profiles of the backup, the third among them at another place.
    KestavonFullBackup backup = backupOf(rig.store, 40);
    AppProfileBinding kept = *rows->bindingAt(rows->rowOf(third));
    backup.appProfiles.insert(30, {kept, ConfigStore::newDefaultConfiguration()});
    {
        WakeSettingsStore wake(KestavonPaths(rig.dir.path()), &rig.store);
        ASSERT_EQ(rig.store.restoreFullBackup(backup, wake), std::nullopt);
    }
    ASSERT_EQ(rows->rowCount(), 42);
    EXPECT_EQ(rows->rowOf(third), 31);
    EXPECT_EQ(rows->selectionAt(list->currentIndex().row()), third);
    for (int row = 1; row < rows->rowCount(); ++row)
        ASSERT_EQ(rows->titleAt(row), rig.store.appProfileBindings().at(row - 1).displayName) << row;
}

// The row under a resting pointer is tinted, also after the area scrolled other rows under it.
TEST(ProfileSidebar, TheTintFollowsTheRowsUnderARestingPointer)
{
    SidebarRig rig;
    for (int i = 0; i < 40; ++i)
        rig.add(QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.sidebar.get()));
    AppProfileListView *list = rig.list();
    const QRect row = list->partRect(3, AppProfileListView::Part::row);
    QTest::mouseMove(list->viewport(), row.center());
    QCursor::setPos(list->viewport()->mapToGlobal(row.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hoveredRow() == 3; }, 10000));
    auto *area = rig.sidebar->findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->value()
                                        + AppProfileRowDelegate::itemHeight(false) * 2);
    EXPECT_EQ(list->hoveredRow(), 5);
}
