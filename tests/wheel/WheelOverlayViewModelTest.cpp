/*
 * Exercises the wheel overlay's view model without drawing anything. Configurations come from
 * Builder, go in through configure or expandFolder, and the tests then read back slots, highlights
 * and the selected action. Time and change notices are under the test's control: the folder's
 * fade-out wait is a stored callback, and the running-action sources are plain sets announced
 * through queued signals. The order of calls matters, since each step starts from the state the
 * previous one left.
 */
#include "WheelTestSupport.h"

#include "wheel/WheelOverlayViewModel.h"

#include "support/ManualDebounceTimer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <utility>

using namespace wheeltest;

TEST(WheelOverlayViewModel, SlotsLeaveOutEmptyOnesUnlessAllAreEmpty)
{
    WheelOverlayViewModel vm;
    Builder empty;
    for (int i = 0; i < 8; ++i)
        empty.addEmpty();
    vm.configure(empty.build(), std::nullopt, "全局", "默认");
    EXPECT_EQ(vm.sectorCount(), 8);
    EXPECT_EQ(vm.slotContents().size(), 8);
    EXPECT_FALSE(vm.selectedAction());

    Builder two;
    two.addEmpty();
    two.addEmpty();
    two.addAction(action("X"));
    two.addEmpty();
    two.addEmpty();
    two.addAction(action("Y"));
    // Index 5 exists among the eight empty sectors but not among the two that follow, so configure
    // has to drop it.
    vm.setHighlightedIndex(5);
    // Six stored slots with only 2 and 5 filled become sectors 0 and 1, so a sector index is not a
    // stored slot index.
    vm.configure(two.build(), std::nullopt, "App", "P");
    EXPECT_EQ(vm.sectorCount(), 2);
    EXPECT_EQ(vm.slotContents()[0].actionItem().label, "X");
    EXPECT_EQ(vm.slotContents()[1].actionItem().label, "Y");
    EXPECT_EQ(vm.highlightedIndex(), std::nullopt);
    EXPECT_EQ(vm.identity(), (WheelOverlayIdentity{"App", "P"}));
}

TEST(WheelOverlayViewModel, FolderExpandRefreshCollapse)
{
    Builder b;
    b.addAction(action("A"));
    const WheelFolder f = b.addFolder("F", {action("F1"), action("F2")});
    const WheelFolder g = b.addFolder("G", {action("G1")});
    const AppConfiguration c = b.build();
    // The wait from an animated collapse to forgetting the folder, fired by hand.
    std::function<void()> collapseWait;
    // Borrowed pointer: ownership goes to the view model, so it may be read only while the model
    // keeps that timer.
    kvtest::ManualTimer *collapseTimer = nullptr;
    WheelOverlayViewModel vm({}, nullptr, [&] {
        auto timer = std::make_unique<kvtest::ManualTimer>(&collapseWait);
        collapseTimer = timer.get();
        return timer;
    });
    vm.configure(c, std::nullopt, "全局", "默认");
    // The folder holds only the ids of its items; the actions themselves are in the configuration
    // passed along with it.
    vm.expandFolder(f, c);
    EXPECT_TRUE(vm.folderRingPresented());
    vm.setFolderHighlightedIndex(1);
    vm.expandFolder(f, c); // refresh keeps the highlight
    EXPECT_EQ(vm.folderHighlightedIndex(), 1);
    EXPECT_EQ(vm.selectedAction()->label, "F2");
    const auto expansion = vm.folderExpansion();
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->innerRadius, 136);
    EXPECT_EQ(expansion->outerRadius, 196);
    // Past the end of the folder's items: the main ring decides.
    vm.setFolderHighlightedIndex(7);
    vm.setHighlightedIndex(0);
    EXPECT_EQ(vm.selectedAction()->label, "A");
    // Collapse with animation, then the same folder again before the ring has faded out
    // (160 ms): it stays, and the end of the fade-out forgets nothing.
    vm.collapseFolder(true);
    EXPECT_FALSE(vm.folderRingPresented());
    EXPECT_TRUE(vm.expandedFolder());
    ASSERT_TRUE(collapseWait);
    vm.expandFolder(f, c);
    EXPECT_TRUE(vm.folderRingPresented());
    EXPECT_FALSE(collapseWait) << "the fade-out's end still forgets the folder";
    EXPECT_FALSE(vm.isFolderCollapsePending());
    EXPECT_TRUE(vm.expandedFolder());
    // Switching folders springs the new ring open from closed.
    QSignalSpy presented(&vm, &WheelOverlayViewModel::folderRingPresentedChanged);
    vm.expandFolder(g, c);
    // F is still presented here, so the switch has to close its ring before opening G's; a direct
    // swap would emit nothing.
    EXPECT_EQ(presented.count(), 2); // false, then true
    EXPECT_EQ(vm.expandedFolder()->id, g.id);
    // Without animation there is no wait: the folder and its slots are gone on return.
    vm.collapseFolder(false);
    EXPECT_FALSE(vm.expandedFolder());
    EXPECT_TRUE(vm.folderSlots().isEmpty());
    // An animated collapse forgets the folder once the ring has faded out.
    vm.expandFolder(g, c);
    vm.setFolderHighlightedIndex(0);
    vm.collapseFolder(true);
    EXPECT_TRUE(vm.expandedFolder());
    ASSERT_TRUE(collapseWait);
    EXPECT_EQ(collapseTimer->lastDelay, std::chrono::milliseconds(160));
    // The exchange empties collapseWait before the callback runs, so the wait fires once and the
    // variable is free for another.
    std::exchange(collapseWait, nullptr)();
    EXPECT_FALSE(vm.expandedFolder());
    EXPECT_TRUE(vm.folderSlots().isEmpty());
    EXPECT_EQ(vm.folderHighlightedIndex(), std::nullopt);
}

TEST(WheelOverlayViewModel, RunningActionsFollowTheirSourcesWhileObserved)
{
    QSet<QUuid> scripts, shortcuts;
    QObject scriptSource, shortcutSource;
    auto makeSource = [](QSet<QUuid> &set, QObject &publisher) {
        WheelOverlayViewModel::RunningActionSource s;
        s.read = [&set] { return set; };
        s.subscribe = [&publisher](QObject *context, std::function<void()> onChange) {
            // Queued delivery needs an event loop pass, and naming context as receiver ends the
            // connection when that object is destroyed.
            return QObject::connect(&publisher, &QObject::objectNameChanged, context,
                                    [onChange](const QString &) { onChange(); }, Qt::QueuedConnection);
        };
        return s;
    };
    WheelOverlayViewModel vm({makeSource(scripts, scriptSource), makeSource(shortcuts, shortcutSource)});
    Builder b;
    b.addAction(action("A"));
    const QUuid a = QUuid::createUuid(), s = QUuid::createUuid();
    // Inserted without any signal, so the model can learn of it only by reading the sources itself
    // during configure.
    scripts.insert(a);
    vm.configure(b.build(), std::nullopt, "全局", "默认");
    EXPECT_EQ(vm.runningActionIDs(), QSet<QUuid>{a});
    shortcuts.insert(s);
    shortcutSource.setObjectName("changed");
    EXPECT_EQ(vm.runningActionIDs().size(), 1); // delivered on a later pass
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.runningActionIDs(), (QSet<QUuid>{a, s}));
    vm.stopObservingRunningActions();
    scripts.clear();
    scriptSource.setObjectName("again");
    QCoreApplication::processEvents();
    // The last merged set {a, s} stays after observing stops; a fresh read would give only {s}.
    EXPECT_EQ(vm.runningActionIDs().size(), 2);
}
