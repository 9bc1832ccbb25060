#include "settings/ActionCategoryButton.h"
#include "settings/ActionCategoryPicker.h"
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryListView.h"
#include "settings/ActionLibraryView.h"
#include "settings/EmptyActionCategoryView.h"
#include "settings/LibraryItemRow.h"
#include "settings/MacShortcutsLibraryList.h"
#include "settings/MonitorLibraryList.h"
#include "settings/SettingsGuidancePillRow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

ActionItem make(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    if (type == ActionType::shortcut)
        a.shortcut = "cmd+c";
    return a;
}

MacShortcutsListResult noTool(std::stop_token)
{
    return ProcessRunError{ProcessRunError::Kind::LaunchFailed, 2, "No such file or directory"};
}

struct Fixture
{
    QList<qint64> unassigned;
    QList<QList<ActionItem>> writes;
    QList<ActionItem> edited, deleted;
    std::unique_ptr<ActionLibraryView> view;

    explicit Fixture(MacShortcutsLibraryList::Lister lister = noTool)
    {
        view = std::make_unique<ActionLibraryView>(lister, nullptr);
        ActionLibraryView::Callbacks c;
        c.onEdit = [this](const ActionItem &a) { edited << a; };
        c.onDelete = [this](const ActionItem &a) { deleted << a; };
        c.onUnassignSlot = [this](qint64 i) { unassigned << i; };
        c.onActionsChanged = [this](const QList<ActionItem> &l) { writes << l; };
        view->setCallbacks(c);
        view->resize(340, 560);
        view->show();
    }

    // The text category with `rows` texts ("T0", "T1", …, kept in texts), its list holding
    // the keyboard focus.
    QList<ActionItem> texts;
    ActionLibraryListView *focusedTextList(int rows)
    {
        texts.clear();
        for (int i = 0; i < rows; ++i)
            texts << make(ActionType::text, QStringLiteral("T%1").arg(i));
        view->setActions(texts);
        view->setSelectedCategory(ActionType::text);
        QApplication::setActiveWindow(view.get());
        ActionLibraryListView *list = view->listView();
        list->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        return list;
    }
};

QStringList labels(const QList<ActionItem> &l)
{
    QStringList out;
    for (const auto &a : l)
        out << a.label;
    return out;
}

// Sends a drop of the data at a point of the widget, as the platform does; returns
// whether the drop was accepted.
bool drop(QWidget *target, const QPoint &pos, QMimeData *data)
{
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropEvent(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
    return dropEvent.isAccepted();
}

TEST(ActionLibraryView, EachCategoryShowsItsRowsOrItsHint)
{
    Fixture f;
    f.view->setActions({make(ActionType::shortcut, "A"), make(ActionType::text, "T"),
                        make(ActionType::shortcut, "B"), make(ActionType::monitor, "CPU")});
    f.view->setSelectedCategory(ActionType::shortcut);
    EXPECT_EQ(f.view->currentContent(), f.view->listView()->parentWidget()->parentWidget());
    EXPECT_EQ(labels(f.view->listView()->listModel()->actions()), QStringList({"A", "B"}));
    EXPECT_EQ(f.view->pillRow()->items().first().title, "拖动排序");

    f.view->setSelectedCategory(ActionType::openApp);
    EXPECT_EQ(f.view->currentContent(), f.view->emptyView());
    EXPECT_EQ(f.view->emptyView()->text(), EmptyActionCategoryView::hintText(ActionType::openApp));

    // The list categories never show the hint: the monitor list always has its ten rows.
    f.view->setSelectedCategory(ActionType::monitor);
    EXPECT_EQ(f.view->currentContent(), f.view->monitorList());
    ASSERT_EQ(f.view->monitorList()->rows().size(), 10);
    EXPECT_EQ(f.view->monitorList()->rows().at(2)->payload().text(), "monitor:cpuTemperature");
    EXPECT_EQ(f.view->pillRow()->items().first().title, "内置监视项");

    f.view->setSelectedCategory(ActionType::stickyNote);
    EXPECT_EQ(f.view->currentContent(), f.view->emptyView());
    EXPECT_EQ(f.view->pillRow()->items().first().title, "所有配置共用");

    // A click on a picker button reports the category to the owner.
    ActionType reported = ActionType::shortcut;
    auto c = ActionLibraryView::Callbacks{};
    c.onCategoryChanged = [&](ActionType t) { reported = t; };
    f.view->setCallbacks(c);
    f.view->picker()->button(ActionType::text)->click();
    EXPECT_EQ(reported, ActionType::text);
    EXPECT_EQ(labels(f.view->filteredActions()), QStringList({"T"}));
}

TEST(ActionLibraryView, DroppingRowsReordersAndSectorsAreUnassigned)
{
    Fixture f;
    const QList<ActionItem> actions = {make(ActionType::shortcut, "A"), make(ActionType::shortcut, "B"),
                                       make(ActionType::monitor, "CPU"), make(ActionType::shortcut, "C"),
                                       make(ActionType::shortcut, "D")};
    f.view->setActions(actions);
    f.view->setSelectedCategory(ActionType::shortcut);
    ActionLibraryListView *list = f.view->listView();
    QTest::qWait(1);
    const QPoint row2 = list->visualRect(list->listModel()->index(2)).center();

    // Our own drag of row A dropped on the third row.
    EXPECT_TRUE(drop(list->viewport(), row2, DragPayload::toMimeData(DragPayload::action(actions[0].id))));
    ASSERT_EQ(f.writes.size(), 1);
    EXPECT_EQ(labels(f.writes.first()), QStringList({"B", "C", "A", "D", "CPU"}));
    EXPECT_EQ(labels(list->listModel()->actions()), QStringList({"B", "C", "A", "D"}));

    // The same id dropped on its own row, an id of another kind, and plain junk change
    // nothing and are not taken.
    const QPoint row0 = list->visualRect(list->listModel()->index(0)).center();
    const QUuid bID = list->listModel()->actions().first().id;
    EXPECT_FALSE(drop(list->viewport(), row0, DragPayload::toMimeData(DragPayload::action(bID))));
    auto *junk = new QMimeData;
    junk->setText("hello");
    EXPECT_FALSE(drop(list->viewport(), row0, junk));
    EXPECT_FALSE(drop(list->viewport(), row0, DragPayload::toMimeData(DragPayload::action(actions[2].id))));
    EXPECT_EQ(f.writes.size(), 1);

    // A sector of our own wheel dropped on a row is emptied; the same text from another
    // application is refused.
    EXPECT_TRUE(drop(list->viewport(), row0, DragPayload::toMimeData(DragPayload::slot(3))));
    auto *foreign = new QMimeData;
    foreign->setText("slot:4");
    EXPECT_FALSE(drop(list->viewport(), row0, foreign));
    // On the picker (the library's own area) the same rule holds.
    EXPECT_TRUE(drop(f.view.get(), f.view->picker()->geometry().center(), DragPayload::toMimeData(DragPayload::slot(-1))));
    EXPECT_EQ(f.unassigned, QList<qint64>({3, -1}));
    // Folder slots are refused while the owner gives no folder callback.
    EXPECT_FALSE(drop(f.view.get(), f.view->picker()->geometry().center(),
                      DragPayload::toMimeData(DragPayload::folderSlot(QUuid::createUuid(), 1))));
}

TEST(ActionLibraryView, RowButtonsAndMenuAskTheOwner)
{
    Fixture f;
    QList<ActionItem> actions = {make(ActionType::shortcut, "A"), make(ActionType::shortcut, "B")};
    f.view->setActions(actions);
    ActionLibraryListView *list = f.view->listView();
    QTest::qWait(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->partRect(1, ActionLibraryRowDelegate::Part::editButton).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->partRect(0, ActionLibraryRowDelegate::Part::deleteButton).center());
    ASSERT_EQ(f.edited.size(), 1);
    EXPECT_EQ(f.edited.first().label, "B");
    ASSERT_EQ(f.deleted.size(), 1);
    EXPECT_EQ(f.deleted.first().label, "A");

    // The context menu without copy targets: 编辑, a divider, 删除.
    std::unique_ptr<QMenu> menu(list->makeContextMenu(0));
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, QStringList({"编辑", "-", "删除"}));
    list->setCopyTargets({ProfileMoveTarget{ProfileSelection::defaultProfile(), "全局"}});
    menu.reset(list->makeContextMenu(0));
    EXPECT_EQ(menu->actions().at(1)->text(), "复制到其他应用配置");

    // Sticky notes have no menu, but keep their buttons.
    f.view->setActions({make(ActionType::stickyNote, "N")});
    f.view->setSelectedCategory(ActionType::stickyNote);
    EXPECT_EQ(list->makeContextMenu(0), nullptr);
}

// A row deleted from its menu while the list has the focus leaves the list a current row
// (it had none: the Menu key, Return and Home did nothing until Down): the row that took
// the deleted one's place, the one before it when the last row went, the same action
// when another row went. A list without the focus keeps no row across new rows (a new
// category starts without one).
TEST(ActionLibraryView, TheListKeepsACurrentRowWhenARowIsDeleted)
{
    struct Case
    {
        const char *name;
        int rows, current, deleted;
        QString expected; // empty: no current row
    };
    const QList<Case> cases = {
        {"the current row, in the middle", 3, 1, 1, QStringLiteral("T2")},
        {"the current row, the last", 3, 2, 2, QStringLiteral("T1")},
        {"a row above the current one", 3, 2, 0, QStringLiteral("T2")},
        {"the only row", 1, 0, 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ActionLibraryListView *list = f.focusedTextList(c.rows);
        ASSERT_TRUE(list->hasFocus());
        list->setCurrentIndex(list->listModel()->index(c.current));

        std::unique_ptr<QMenu> menu(list->makeContextMenu(c.deleted));
        ASSERT_TRUE(menu);
        menu->actions().last()->trigger();
        ASSERT_EQ(f.deleted.size(), 1);
        f.texts.removeAt(c.deleted);
        f.view->setActions(f.texts); // what the window does with the deletion

        if (c.expected.isEmpty()) {
            EXPECT_FALSE(list->currentIndex().isValid());
            continue;
        }
        ASSERT_TRUE(list->currentIndex().isValid()) << "no current row";
        EXPECT_EQ(list->listModel()->actionAt(list->currentIndex().row()).label, c.expected);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(list, &key);
        EXPECT_TRUE(list->openContextMenu()) << "the Menu key opened nothing";
        if (list->openContextMenu())
            list->openContextMenu()->close();
        QTest::keyClick(list, Qt::Key_Home);
        EXPECT_EQ(list->currentIndex().row(), 0);
    }

    Fixture f;
    QList<ActionItem> actions = {make(ActionType::text, "A"), make(ActionType::text, "B")};
    f.view->setActions(actions);
    f.view->setSelectedCategory(ActionType::text);
    ActionLibraryListView *list = f.view->listView();
    list->setCurrentIndex(list->listModel()->index(1));
    list->clearFocus();
    f.view->setActions({actions.first()});
    EXPECT_FALSE(list->currentIndex().isValid()) << "a list without the focus kept a row";
}

// A row of the monitor or shortcut lists reads as it shows: its title in the lines it has
// room for, a long one cut with "…", then its second line; the labels in it are not read
// again on their own (a long title was read whole, by the row and by its label). A long
// title or second line is cut where the row ends: it never widens the row.
TEST(LibraryItemRow, AScreenReaderReadsTheRowAsItShows)
{
    const QString longTitle = QString(32'767, QChar(u'名'));
    const struct
    {
        const char *what;
        QString title, subtitle;
        int titleLines;
        bool cut;
    } cases[] = {
        {"a short title", QStringLiteral("翻译 🌍"), QString(), 2, false},
        {"a long title on two lines", longTitle, QString(), 2, true},
        {"a long title on one line over a second line", longTitle, QStringLiteral("CPU 使用率"), 1, true},
        {"a long word", QString(32'767, QChar(u'x')), QString(), 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *row = new LibraryItemRow(QStringLiteral("cpu"), [](bool) { return QColor(Qt::blue); }, c.title,
                                       c.subtitle, c.titleLines, DragPayload::macShortcut(c.title), c.title, &window);
        row->setGeometry(0, 0, 300, 56);
        window.resize(300, 56);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::ListItem);
        const QString name = read->text(QAccessible::Name);
        EXPECT_EQ(name, row->shownName());
        EXPECT_EQ(read->childCount(), 0) << "the row's labels are read on their own";
        EXPECT_LE(row->minimumSizeHint().width(), 300) << "a long title widens the row past its list";
        if (!c.cut) {
            EXPECT_EQ(name, c.title);
            continue;
        }
        EXPECT_LT(name.size(), 200) << "the row reads its whole title";
        EXPECT_TRUE(name.startsWith(c.title.left(2)));
        EXPECT_TRUE(name.contains(QChar(0x2026)));
        if (!c.subtitle.isEmpty()) {
            EXPECT_TRUE(name.endsWith(QStringLiteral("，") + c.subtitle)) << qPrintable(name);
        }
    }
}

TEST(MacShortcutsLibraryList, FailedReadShowsTheSystemTextAndRetry)
{
    int calls = 0;
    Fixture f([&calls](std::stop_token) -> MacShortcutsListResult {
        ++calls;
        if (calls == 1)
            return ProcessRunError{ProcessRunError::Kind::LaunchFailed, 2, "No such file or directory"};
        return QStringList{"翻译 🌍", "Timer"};
    });
    f.view->setSelectedCategory(ActionType::macShortcut);
    MacShortcutsLibraryList *list = f.view->macShortcutsList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && list->errorMessage(); }, 5000));
    EXPECT_EQ(*list->errorMessage(), "No such file or directory");
    EXPECT_TRUE(list->retryButton()->isVisible());
    list->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isLoading() && !list->shortcutNames().isEmpty(); }, 5000));
    EXPECT_EQ(list->shortcutNames(), QStringList({"翻译 🌍", "Timer"}));
    EXPECT_FALSE(list->errorMessage());
    const auto rows = list->findChildren<LibraryItemRow *>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(DragPayload::parse(rows.first()->payload().text())->shortcutName(), "翻译 🌍");
    // A screen reader meets each row as an entry of the list, by its name.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(rows.first());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "翻译 🌍");

    // Leaving and coming back reads again.
    f.view->setSelectedCategory(ActionType::shortcut);
    f.view->setSelectedCategory(ActionType::macShortcut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 3 && !list->isLoading(); }, 5000));
}

// A row's context menu, opened by a right click or from the keyboard (the Menu key's
// event), is in the accessibility tree while it is open: under the library, with its
// entries by name; closed, it is gone.
TEST(ActionLibraryView, ARowsOpenMenuIsInTheAccessibilityTree)
{
    Fixture f;
    f.view->setActions({make(ActionType::shortcut, "A"), make(ActionType::shortcut, "B")});
    ActionLibraryListView *list = f.view->listView();
    list->setCopyTargets({ProfileMoveTarget{ProfileSelection::defaultProfile(), "全局"}});
    list->setCurrentIndex(list->listModel()->index(1));
    const QPoint row = list->partRect(1, ActionLibraryRowDelegate::Part::dragArea).center();
    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        SCOPED_TRACE(reason == QContextMenuEvent::Mouse ? "right click" : "keyboard");
        QContextMenuEvent open(reason, row, list->viewport()->mapToGlobal(row));
        QCoreApplication::sendEvent(list->viewport(), &open);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu opened";
        QAccessibleInterface *library = QAccessible::queryAccessibleInterface(f.view.get());
        ASSERT_TRUE(library);
        QAccessibleInterface *found = nullptr;
        for (int i = 0; i < library->childCount(); ++i)
            if (QAccessibleInterface *child = library->child(i); child && child->object() == menu)
                found = child;
        ASSERT_TRUE(found) << "the open menu is not in the tree";
        EXPECT_EQ(library->indexOfChild(found), library->childCount() - 1);
        QStringList entries;
        for (int i = 0; i < found->childCount(); ++i)
            if (found->child(i)->role() != QAccessible::Separator)
                entries << found->child(i)->text(QAccessible::Name);
        EXPECT_EQ(entries, QStringList({"编辑", "复制到其他应用配置", "删除"}));
        // The submenu under its entry reads as the entry.
        EXPECT_FALSE(found->text(QAccessible::Name).isEmpty());
        ASSERT_GE(found->childCount(), 2);
        QAccessibleInterface *copy = found->child(1);
        ASSERT_EQ(copy->childCount(), 1);
        EXPECT_EQ(copy->child(0)->text(QAccessible::Name), QStringLiteral("复制到其他应用配置"));
        menu->close();
        QCoreApplication::processEvents();
        for (int i = 0; i < library->childCount(); ++i)
            EXPECT_FALSE(qobject_cast<QMenu *>(library->child(i)->object())) << "a closed menu stays in the tree";
    }
}

// A screen reader finds each row under the list, by its name and details; the current
// row says it has the focus only while the list has it (it said so wherever the focus
// was: two focused controls at every stop after the list), and the list tells which row
// that is.
TEST(ActionLibraryView, OnlyTheFocusedListsCurrentRowSaysItIsFocused)
{
    Fixture f;
    f.view->resize(340, 420);
    f.view->setActions({make(ActionType::shortcut, "复制"), make(ActionType::shortcut, "粘贴")});
    f.view->show();
    QApplication::setActiveWindow(f.view.get());
    ActionLibraryListView *list = f.view->listView();
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::List);
    ASSERT_EQ(read->childCount(), 2);
    QAccessibleInterface *first = read->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("复制，Ctrl+C"));
    EXPECT_EQ(read->indexOfChild(first), 0);
    EXPECT_EQ(first->parent(), read);
    EXPECT_EQ(read->childAt(first->rect().center().x(), first->rect().center().y()), first);
    EXPECT_TRUE(first->state().focusable);

    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(read->state().focused);
    EXPECT_TRUE(first->state().focused);
    EXPECT_FALSE(read->child(1)->state().focused);
    EXPECT_EQ(read->focusChild(), first);

    // The focus moves on to the category buttons: the row stays current, and is no
    // longer focused.
    QAbstractButton *category = f.view->findChild<ActionCategoryButton *>();
    ASSERT_TRUE(category);
    category->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_FALSE(list->hasFocus());
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_FALSE(read->state().focused);
    EXPECT_FALSE(read->child(0)->state().focused);
    EXPECT_FALSE(read->child(1)->state().focused);

    // A row removed: the list counts the rows it has now.
    f.view->setActions({make(ActionType::shortcut, "粘贴")});
    ASSERT_EQ(read->childCount(), 1);
    EXPECT_EQ(read->child(0)->text(QAccessible::Name), QStringLiteral("粘贴，Ctrl+C"));
}

// A screen reader reads the list as the window shows it: the list's extents are the part
// that the area around it shows (they were the whole list, as tall as its rows), a row out
// of that part is neither visible nor on the screen, and only a point in that part finds a
// row; a row is named as it is drawn, a label of 32,767 characters cut with "…" (the
// name repeated it whole).
TEST(ActionLibraryView, AScreenReaderReadsTheListAsItShows)
{
    Fixture f;
    f.view->resize(340, 420);
    ActionLibraryListView *list = f.focusedTextList(30);
    QList<ActionItem> actions = f.texts;
    actions.first().label = QString(32'767, QChar(u'长'));
    f.view->setActions(actions);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    auto *area = qobject_cast<QScrollArea *>(list->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->childCount(), 30);
    const auto shownPart = [&] {
        const QRect inArea(area->viewport()->mapToGlobal(QPoint(0, 0)), area->viewport()->size());
        return inArea.intersected(QRect(list->mapToGlobal(QPoint(0, 0)), list->size()));
    };
    ASSERT_GT(list->height(), area->viewport()->height()) << "the view is too tall for this test";

    const struct
    {
        const char *what;
        int scrollTo; // the area's scroll bar: 0 the top, -1 the bottom
        int shownRow, hiddenRow;
    } cases[] = {{"at the top", 0, 0, 29}, {"at the bottom", -1, 29, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        area->verticalScrollBar()->setValue(c.scrollTo < 0 ? area->verticalScrollBar()->maximum() : c.scrollTo);
        EXPECT_EQ(read->rect(), shownPart());
        QAccessibleInterface *shown = read->child(c.shownRow);
        QAccessibleInterface *hidden = read->child(c.hiddenRow);
        ASSERT_TRUE(shown && hidden);
        EXPECT_FALSE(shown->state().invisible);
        EXPECT_FALSE(shown->state().offscreen);
        EXPECT_TRUE(hidden->state().invisible) << "a row out of sight says it shows";
        EXPECT_TRUE(hidden->state().offscreen);
        EXPECT_EQ(read->childAt(shown->rect().center().x(), shown->rect().center().y()), shown);
        EXPECT_EQ(read->childAt(hidden->rect().center().x(), hidden->rect().center().y()), nullptr);
    }

    const QString name = read->child(0)->text(QAccessible::Name);
    const QModelIndex first = list->listModel()->index(0);
    EXPECT_LT(name.size(), 200) << "the name repeats the whole label";
    EXPECT_TRUE(name.startsWith(QStringLiteral("长长"))) << qPrintable(name.left(40));
    EXPECT_TRUE(name.contains(QChar(0x2026)));
    EXPECT_EQ(name, list->rowDelegate()->shownName(first, list->visualRect(first)));
    // A row that fits reads whole, as before.
    EXPECT_EQ(read->child(1)->text(QAccessible::Name), first.siblingAtRow(1).data(Qt::AccessibleTextRole).toString());
}

// Reached with Tab after a category change, the list has a current row at once; the
// arrow keys move it and the area around the list scrolls along.
TEST(ActionLibraryView, TheKeyboardWalksTheRowsAndTheAreaFollows)
{
    Fixture f;
    f.view->resize(340, 420);
    ActionLibraryListView *list = f.focusedTextList(20);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentIndex().row(), 0);
    auto *area = qobject_cast<QScrollArea *>(list->parentWidget()->parentWidget());
    ASSERT_TRUE(area);
    auto rowShows = [&](int row) {
        const QRect rect = list->visualRect(list->listModel()->index(row));
        const QRect inArea(list->viewport()->mapTo(area->viewport(), rect.topLeft()), rect.size());
        return area->viewport()->rect().contains(inArea);
    };
    EXPECT_TRUE(rowShows(0));
    ASSERT_FALSE(rowShows(19)) << "the view is too tall for this test";
    for (int i = 0; i < 19; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 19);
    EXPECT_TRUE(rowShows(19)) << "the last row is out of sight";
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(rowShows(0));
}

} // namespace
