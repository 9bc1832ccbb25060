/*
 * Exercises the library's rules for filtering, reordering, row drops and unassigning as plain
 * functions over a QList of ActionItem, with no widget involved. The helpers build small lists and
 * reduce results to their labels, so an expected order can be written as strings. Drops go through
 * a DragPayload that names an action by id or a wheel sector by index. Accepted action drops
 * rewrite the caller's list in place, while sector drops leave it alone and reach the test through
 * callbacks that record into locals.
 */
#include "settings/ActionLibraryRules.h"

#include <gtest/gtest.h>

namespace {

namespace R = ActionLibraryRules;

ActionItem make(ActionType type, const QString &label)
{
    ActionItem a;
    // Drops find an action by its id, so each item needs its own even when kind and label repeat.
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    return a;
}

QStringList labels(const QList<ActionItem> &actions)
{
    QStringList l;
    for (const ActionItem &a : actions)
        l << a.label;
    return l;
}

// A list that is deliberately not grouped by kind, holding every kind.
QList<ActionItem> mixedList()
{
    // The shortcuts A, B, C and D sit at list indexes 1, 3, 5 and 8, so a row number within the
    // category differs from the index in the list.
    return {make(ActionType::text, "t1"),        make(ActionType::shortcut, "A"),
            make(ActionType::monitor, "m1"),     make(ActionType::shortcut, "B"),
            make(ActionType::macShortcut, "x1"), make(ActionType::shortcut, "C"),
            make(ActionType::stickyNote, "n1"),  make(ActionType::shellScript, "s1"),
            make(ActionType::shortcut, "D"),     make(ActionType::openApp, "o1")};
}

TEST(ActionLibraryRules, CategoriesShowTheirActionsInListOrder)
{
    const auto list = mixedList();
    EXPECT_EQ(labels(R::filteredActions(list, ActionType::shortcut)), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(labels(R::filteredActions(list, ActionType::openApp)), QStringList({"o1"}));
    // The two list categories never show stored actions as rows.
    EXPECT_TRUE(R::filteredActions(list, ActionType::monitor).isEmpty());
    EXPECT_TRUE(R::filteredActions(list, ActionType::macShortcut).isEmpty());
    EXPECT_FALSE(R::showsActionRows(ActionType::monitor));
    EXPECT_TRUE(R::showsActionRows(ActionType::stickyNote));
}

TEST(ActionLibraryRules, MoveActionTable)
{
    // The target is the index the item has after the move: 0 to 2 takes A out of A B C D and puts
    // it third, giving B C A D. An index outside 0 to 3, on either side, leaves the list as it
    // was.
    const struct {
        int from, to;
        QStringList expected;
    } rows[] = {
        {0, 2, {"B", "C", "A", "D"}},
        {3, 1, {"A", "D", "B", "C"}},
        {1, 1, {"A", "B", "C", "D"}},
        {-1, 1, {"A", "B", "C", "D"}},
        {0, 4, {"A", "B", "C", "D"}},
    };
    for (const auto &row : rows) {
        // moveAction edits its argument, so each case starts from a new list.
        QList<ActionItem> l = {make(ActionType::shortcut, "A"), make(ActionType::shortcut, "B"),
                               make(ActionType::shortcut, "C"), make(ActionType::shortcut, "D")};
        R::moveAction(l, row.from, row.to);
        EXPECT_EQ(labels(l), row.expected) << row.from << "->" << row.to;
    }
}

// Reordering one category regroups the whole list by kind and never loses an action of a
// kind the library does not show at that moment (monitors and Apple Shortcuts that the
// wheel uses live in the same list).
TEST(ActionLibraryRules, RowDropReordersWithinTheCategoryAndKeepsEveryAction)
{
    QList<ActionItem> list = mixedList();
    const auto before = list;
    int unassigned = 0;
    const R::UnassignCallbacks callbacks{[&](qint64) { ++unassigned; }, {}};

    const QUuid first = R::filteredActions(list, ActionType::shortcut).first().id;
    ASSERT_TRUE(R::canDropOnRow(DragPayload::action(first), 2, ActionType::shortcut, list, callbacks));
    EXPECT_TRUE(R::handleRowDrop(DragPayload::action(first), 2, ActionType::shortcut, list, callbacks));
    // A goes from shortcut row 0 to row 2. The other kinds do not keep the order in which they
    // first appeared: o1 was last in the list and now stands before m1.
    EXPECT_EQ(labels(list),
              QStringList({"B", "C", "A", "D", "t1", "n1", "o1", "m1", "s1", "x1"}));
    EXPECT_EQ(list.size(), before.size());
    // With the equal size above, finding every earlier item shows that none was lost or replaced.
    for (const ActionItem &a : before)
        EXPECT_TRUE(list.contains(a)) << a.label.toStdString();
    EXPECT_EQ(unassigned, 0);
}

TEST(ActionLibraryRules, RowDropsThatChangeNothing)
{
    const QList<ActionItem> original = mixedList();
    int slotCalls = 0;
    const R::UnassignCallbacks callbacks{[&](qint64) { ++slotCalls; }, {}};
    const QUuid ownFirst = R::filteredActions(original, ActionType::shortcut).first().id;
    const QUuid otherKind = R::filteredActions(original, ActionType::text).first().id;
    const std::optional<DragPayload> refused[] = {
        std::nullopt,                                  // a text that is no payload
        DragPayload::action(ownFirst),                 // onto its own row (row 0)
        DragPayload::action(otherKind),                // an action of another category
        DragPayload::action(QUuid::createUuid()),      // an action that is gone
        DragPayload::libraryPosition(7),               // beyond the category's rows
        DragPayload::monitor(MonitorMetric::cpuUsage), // a metric
        DragPayload::macShortcut("x"),
        DragPayload::folderSlot(QUuid::createUuid(), 1), // no folder callback
    };
    for (const auto &p : refused) {
        SCOPED_TRACE(p ? p->text().toStdString() : std::string("none"));
        // A fresh copy for each payload keeps a wrong change from carrying over into the next
        // case.
        QList<ActionItem> list = original;
        EXPECT_FALSE(R::canDropOnRow(p, 0, ActionType::shortcut, list, callbacks));
        // Called even though canDropOnRow has just refused, because handleRowDrop must refuse by
        // itself too.
        EXPECT_FALSE(R::handleRowDrop(p, 0, ActionType::shortcut, list, callbacks));
        EXPECT_EQ(list, original);
    }
    // The folder slot in particular must not fall back to the plain slot callback.
    EXPECT_EQ(slotCalls, 0);
}

TEST(ActionLibraryRules, WheelSectorsDroppedOnTheLibraryAreUnassigned)
{
    QList<qint64> slotIndexes;
    QList<QPair<QUuid, qint64>> folderSlots;
    R::UnassignCallbacks callbacks{[&](qint64 i) { slotIndexes << i; },
                                   [&](const QUuid &f, qint64 i) { folderSlots << qMakePair(f, i); }};
    const QUuid folder = QUuid::createUuid();
    EXPECT_TRUE(R::handleUnassignDrop(DragPayload::slot(3), callbacks));
    // A negative index is handed on unchanged, not rejected.
    EXPECT_TRUE(R::handleUnassignDrop(DragPayload::slot(-1), callbacks));
    EXPECT_TRUE(R::handleUnassignDrop(DragPayload::folderSlot(folder, 2), callbacks));
    // On a row it is the same rule.
    QList<ActionItem> list = mixedList();
    const auto original = list;
    // True means the drop was taken, not that the list changed. The callback gets the sector index
    // 5, not the row 1.
    EXPECT_TRUE(R::handleRowDrop(DragPayload::slot(5), 1, ActionType::shortcut, list, callbacks));
    EXPECT_EQ(list, original);
    EXPECT_EQ(slotIndexes, QList<qint64>({3, -1, 5}));
    ASSERT_EQ(folderSlots.size(), 1);
    // The cast gives the expected pair the same type as the recorded ones.
    EXPECT_EQ(folderSlots.first(), qMakePair(folder, qint64(2)));

    // Anything else on the library's area is refused, an action id included.
    EXPECT_FALSE(R::handleUnassignDrop(DragPayload::action(original.first().id), callbacks));
    EXPECT_FALSE(R::handleUnassignDrop(DragPayload::monitor(MonitorMetric::diskIO), callbacks));
    EXPECT_FALSE(R::handleUnassignDrop(std::nullopt, callbacks));
    // The payload accepted earlier is now refused, since acceptance depends on the callback being
    // set.
    callbacks.onUnassignFolderSlot = {};
    EXPECT_FALSE(R::handleUnassignDrop(DragPayload::folderSlot(folder, 2), callbacks));
    EXPECT_EQ(folderSlots.size(), 1);
}

TEST(ActionLibraryRules, WritingAListCategoryChangesNothing)
{
    const auto list = mixedList();
    // The empty replacement does not remove m1, and the mixed list is not even regrouped by kind.
    EXPECT_EQ(R::writeCategory(list, ActionType::monitor, {}), list);
    EXPECT_EQ(R::writeCategory(list, ActionType::macShortcut, {}), list);
}

TEST(MonitorMetric, LongTitlesOfTheLibrary)
{
    QStringList titles;
    for (MonitorMetric m : MonitorMetric::allCases())
        titles << m.title();
    // Comparing the whole list pins the order of allCases as well as the wording, so a new or
    // moved metric has to be entered here.
    EXPECT_EQ(titles, QStringList({"CPU 使用率", "内存使用率", "设备温度", "系统散热状态", "网络速度",
                                   "磁盘读写速度", "系统磁盘占用", "交换内存占用",
                                   "电池电量和充电功率", "系统总功耗"}));
}

} // namespace
