/*
 * Drives a real overlay controller with pointer positions and checks what it reports about
 * highlights, folder rings, note previews, hiding and monitor sampling. Each test builds a fixture
 * whose hooks record the controller's calls, presents an eight-sector wheel at the screen's
 * centre, then moves the pointer by radius and angle. Results are read from the view model, the
 * panel and the recorded counts. A wheel must be presented before the pointer moves, because
 * positions are measured from the panel's frame. Most pointer checks are immediate; those on
 * delayed collapsing and hiding wait for the event loop.
 */
#include "WheelTestSupport.h"

#include "wheel/WheelOverlayController.h"
#include "wheel/WheelOverlayPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace wheeltest;

namespace {

// The hooks capture this, so a fixture must stay where it was built. The controller is the last
// member: the flag and counters its hooks touch are initialised before it and destroyed after it.
struct Fixture
{
    bool unbounded = true;
    int acquired = 0;
    int released = 0;
    QList<QUuid> previews;
    int previewHides = 0;
    // The outer optional tells whether the hook was called at all, the inner one is the value it
    // was given, which may itself be none.
    std::optional<std::optional<quint32>> displayID;
    WheelOverlayController controller;

    Fixture() : controller(environment()) {}

    WheelOverlayController::Environment environment()
    {
        WheelOverlayController::Environment env;
        // Reads the flag at each call, so a test may still change it after the controller has been
        // built.
        env.unboundedWheelTrigger = [this] { return unbounded; };
        env.acquireMonitor = [this] { ++acquired; };
        env.releaseMonitor = [this] { ++released; };
        env.setLastWheelDisplayID = [this](std::optional<quint32> id) { displayID = id; };
        env.showStickyPreview = [this](const ActionItem &note, bool, QPointF) { previews << note.id; };
        env.hideStickyPreview = [this] { ++previewHides; };
        return env;
    }

    QPointF screenCentre() const
    {
        return QGuiApplication::primaryScreen()->availableGeometry().center();
    }
    // The wheel's centre on screen after present.
    QPointF centre() const { return QRectF(controller.panelFrame()).center(); }
    // The angle is in degrees clockwise from 12 o'clock, and r is the distance from the wheel's
    // centre. The centre is read from the panel's frame again on each call.
    void move(double r, double clock)
    {
        controller.updatePointer(polar(centre(), r, clock));
    }
};

// Eight sectors: 0 action A, 1 folder F (two items), 2 action B, 3 folder G (one item),
// 4 sticky note, 5..7 actions.
struct Wheel
{
    AppConfiguration configuration;
    // Kept from the builder so that a test can compare the id of the folder the controller opened.
    WheelFolder f, g;
    Wheel()
    {
        Builder b;
        b.addAction(action("A"));
        f = b.addFolder("F", {action("F1"), action("F2")});
        b.addAction(action("B"));
        g = b.addFolder("G", {action("G1")});
        b.addAction(action("Note", ActionType::stickyNote));
        b.addAction(action("C"));
        b.addAction(action("D"));
        b.addAction(action("E"));
        configuration = b.build();
    }
};

// Eight sectors of 45 degrees, the first starting at 12 o'clock: sector 2 gives 112.5 and sector 4
// gives 202.5. Aiming at the middle keeps the pointer clear of the sector borders.
double sectorMid(int i)
{
    return (i + 0.5) * 45;
}

} // namespace

TEST(WheelOverlayController, PresentsCentredOnThePointInAWindowOfTheWheelSize)
{
    Fixture fx;
    Wheel w;
    const QPointF p = fx.screenCentre();
    fx.controller.present(w.configuration, "全局", "默认", 101, p);
    EXPECT_TRUE(fx.controller.panel()->isVisible());
    EXPECT_EQ(fx.controller.panelFrame().size(), QSize(504, 504));
    // The frame has whole coordinates, so the tolerance leaves room for half a pixel of rounding.
    EXPECT_NEAR(fx.centre().x(), p.x(), 0.51);
    EXPECT_NEAR(fx.centre().y(), p.y(), 0.51);
    EXPECT_TRUE(fx.controller.viewModel().isPresented());
    EXPECT_EQ(fx.controller.viewModel().sectorCount(), 8);
    // Checks only that the hook was called, not which display it was told.
    EXPECT_TRUE(fx.displayID.has_value());
    EXPECT_EQ(fx.controller.viewModel().identity().appName, "全局");
}

TEST(WheelOverlayController, DeadZoneAndSectorHighlight)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    auto &vm = fx.controller.viewModel();
    fx.move(48, sectorMid(2));
    EXPECT_EQ(vm.highlightedIndex(), std::nullopt); // exactly 48: still the dead zone
    fx.move(60, sectorMid(2));
    EXPECT_EQ(vm.highlightedIndex(), 2);
    EXPECT_EQ(vm.selectedAction()->label, "B");
    fx.move(20, sectorMid(2));
    EXPECT_EQ(vm.highlightedIndex(), std::nullopt);
    EXPECT_FALSE(vm.selectedAction());
}

TEST(WheelOverlayController, FolderOpensOnlyInsideTheMainRing)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    auto &vm = fx.controller.viewModel();
    // Unbounded: beyond 128 the highlight follows the angle but the folder stays shut.
    fx.move(150, sectorMid(1));
    EXPECT_EQ(vm.highlightedIndex(), 1);
    EXPECT_FALSE(vm.expandedFolder());
    // The same angle at a radius inside 48 to 128 now opens the folder, so the radius alone made
    // the difference.
    fx.move(100, sectorMid(1));
    ASSERT_TRUE(vm.expandedFolder());
    EXPECT_EQ(vm.expandedFolder()->id, w.f.id);
    EXPECT_TRUE(vm.folderRingPresented());
    EXPECT_EQ(vm.folderSlots().size(), 2);
    // Bounded: beyond 128 nothing is highlighted and no folder opens.
    Fixture bounded;
    bounded.unbounded = false;
    bounded.controller.present(w.configuration, "全局", "默认", 101, bounded.screenCentre());
    bounded.move(150, sectorMid(1));
    EXPECT_EQ(bounded.controller.viewModel().highlightedIndex(), std::nullopt);
    EXPECT_FALSE(bounded.controller.viewModel().expandedFolder());
}

TEST(WheelOverlayController, FolderRingBandAndExit)
{
    struct Case
    {
        const char *name;
        bool unbounded;
        double r;
        double clock;
        bool ringOpen;
        // main is the highlighted sector of the main ring and item the highlighted entry of the
        // folder's ring; nullopt means none. With two items, 90 degrees falls in item 0 and 270 in
        // item 1.
        std::optional<int> main;
        std::optional<int> item;
    };
    // Folder F (sector 1, 45..90 degrees) is open; its two items split the band at 6 o'clock.
    const Case cases[] = {
        {"gap between 128 and 136 belongs to the band", false, 130, 90, true, 1, 0},
        {"204 is still in the band", false, 204, 270, true, 1, 1},
        {"205 collapses at once (bounded)", false, 205, 270, false, 1, std::nullopt},
        {"unbounded: far out is still the band", true, 600, 270, true, 1, 1},
        {"back on the folder's own sector", true, 100, sectorMid(1), true, 1, std::nullopt},
    };
    for (const Case &k : cases) {
        Fixture fx;
        fx.unbounded = k.unbounded;
        Wheel w;
        fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
        // Each case first opens the ring from the folder's own sector, since the band beyond 128
        // counts only while a ring is open.
        fx.move(100, sectorMid(1));
        ASSERT_TRUE(fx.controller.viewModel().expandedFolder()) << k.name;
        fx.move(k.r, k.clock);
        auto &vm = fx.controller.viewModel();
        EXPECT_EQ(vm.folderRingPresented(), k.ringOpen) << k.name;
        // At 270 degrees the angle alone would give sector 6 (270 / 45), yet 1 is expected: in the
        // band the highlight stays on the folder that owns it, and it is still there right after
        // the collapse at 205.
        EXPECT_EQ(vm.highlightedIndex(), k.main) << k.name;
        EXPECT_EQ(vm.folderHighlightedIndex(), k.item) << k.name;
    }
}

TEST(WheelOverlayController, RingCollapsesAfterThePointerRestsElsewhere)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    auto &vm = fx.controller.viewModel();
    fx.move(100, sectorMid(1));
    fx.move(100, sectorMid(0)); // a plain action sector
    EXPECT_EQ(vm.highlightedIndex(), 0);
    // Leaving the folder only starts a wait, so the ring is still presented at this moment. The
    // test does not run the event loop between these steps.
    EXPECT_TRUE(fx.controller.isFolderAutoCollapsePending());
    EXPECT_TRUE(vm.folderRingPresented());
    // Coming back before the wait ends keeps the ring.
    fx.move(100, sectorMid(1));
    EXPECT_FALSE(fx.controller.isFolderAutoCollapsePending());
    EXPECT_TRUE(vm.folderRingPresented());
    // Resting on the plain sector collapses it, then forgets the folder.
    fx.move(100, sectorMid(0));
    // Closing has two stages: the ring stops being presented first, and the expanded folder is
    // cleared after that. Hence two waits, in this order.
    ASSERT_TRUE(waitFor([&] { return !vm.folderRingPresented(); }));
    ASSERT_TRUE(waitFor([&] { return !vm.expandedFolder(); }));
}

TEST(WheelOverlayController, MovingOntoAnotherFolderSwitchesRings)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    auto &vm = fx.controller.viewModel();
    fx.move(100, sectorMid(1));
    // Straight from one folder to another there is no wait: G replaces F within the same pointer
    // step, and no collapse is left pending that could shut the new ring.
    fx.move(100, sectorMid(3));
    ASSERT_TRUE(vm.expandedFolder());
    EXPECT_EQ(vm.expandedFolder()->id, w.g.id);
    EXPECT_EQ(vm.highlightedIndex(), 3);
    EXPECT_FALSE(fx.controller.isFolderAutoCollapsePending());
    // G has one item: the whole band is item 0.
    fx.move(170, 200);
    // 200 degrees would be sector 4 (180 to 225) in the main ring, but at radius 170 the pointer
    // is in G's band, so its only item is selected.
    EXPECT_EQ(vm.folderHighlightedIndex(), 0);
    EXPECT_EQ(vm.selectedAction()->label, "G1");
}

TEST(WheelOverlayController, StickyNotePreviewFollowsTheHighlight)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    fx.move(90, sectorMid(4));
    ASSERT_EQ(fx.previews.size(), 1);
    const auto note = fx.controller.highlightedStickyNote();
    ASSERT_TRUE(note);
    const auto anchor = fx.controller.stickyNoteAnchor(*note);
    ASSERT_TRUE(anchor);
    // Sector 4 lies below-left of the centre; the pointer is left of the centre, so the
    // note opens on the left.
    EXPECT_TRUE(anchor->second);
    EXPECT_LT(anchor->first.x(), fx.centre().x());
    // The wheel a note keeps clear of: the main ring, centred where the wheel shows.
    const auto wheel = fx.controller.shownWheel();
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->centre, fx.centre());
    EXPECT_EQ(wheel->radius, 128);
    // Hides may already have been reported by now, so only the growth of the count is checked.
    const int hidesBefore = fx.previewHides;
    fx.move(90, sectorMid(0));
    EXPECT_GT(fx.previewHides, hidesBefore);
    EXPECT_FALSE(fx.controller.highlightedStickyNote());
    // With a folder's ring open, its ring; none once the wheel has gone.
    fx.move(90, sectorMid(1));
    const auto expansion = fx.controller.viewModel().folderExpansion();
    ASSERT_TRUE(expansion);
    EXPECT_EQ(fx.controller.shownWheel()->radius, expansion->outerRadius);
    fx.controller.hideImmediately();
    EXPECT_FALSE(fx.controller.shownWheel());
}

TEST(WheelOverlayController, HideOrdersOutAfterTheAnimationAndPresentCancelsIt)
{
    Fixture fx;
    Wheel w;
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    fx.controller.hide();
    EXPECT_FALSE(fx.controller.viewModel().isPresented());
    // Hiding changes the view model at once but leaves the window up for the closing animation,
    // with the ordering out still pending.
    EXPECT_TRUE(fx.controller.panel()->isVisible());
    EXPECT_TRUE(fx.controller.isHidePending());
    // Presented again within 160 ms: stays on screen.
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    EXPECT_FALSE(fx.controller.isHidePending());
    // Longer than the 160 ms delay, so a pending hide that had not been cancelled would have taken
    // the window away by now.
    QTest::qWait(220);
    EXPECT_TRUE(fx.controller.panel()->isVisible());
    fx.controller.hide();
    ASSERT_TRUE(waitFor([&] { return !fx.controller.panel()->isVisible(); }));
    fx.controller.present(w.configuration, "全局", "默认", 101, fx.screenCentre());
    fx.controller.hideImmediately();
    // Checked without waiting: this way of hiding takes the window down within the call.
    EXPECT_FALSE(fx.controller.panel()->isVisible());
}

TEST(WheelOverlayController, MonitorSamplingIsHeldOnceWhileShown)
{
    Fixture fx;
    Builder b;
    b.addAction(action("CPU", ActionType::monitor));
    const AppConfiguration withMonitor = b.build();
    Wheel plain;
    fx.controller.present(withMonitor, "全局", "默认", 101, fx.screenCentre());
    fx.controller.present(withMonitor, "全局", "默认", 101, fx.screenCentre());
    // Presenting again while the wheel is up must not acquire a second time, or one release would
    // no longer balance it.
    EXPECT_EQ(fx.acquired, 1);
    fx.controller.hide();
    fx.controller.hideImmediately();
    // Two ways of hiding in a row still give a single release.
    EXPECT_EQ(fx.released, 1);
    fx.controller.present(withMonitor, "全局", "默认", 101, fx.screenCentre());
    fx.controller.present(plain.configuration, "全局", "默认", 101, fx.screenCentre());
    // The third monitored opening brings the count to 2. Replacing it with a wheel that has no
    // monitor releases the sampling although the wheel stays shown, so both counts end equal.
    EXPECT_EQ(fx.acquired, 2);
    EXPECT_EQ(fx.released, 2);
}
