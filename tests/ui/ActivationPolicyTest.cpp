/*
 * Checks the rule that turns a list of window traits into a Regular or Accessory policy, at three
 * depths. Hand-made traits go straight to the rule, then traits read from real Qt windows, and
 * finally a policy object whose hooks supply the windows, the active state and the menu state. The
 * hooks capture locals by reference, so a test changes a local, calls for an update and then reads
 * the policy and the counters. The tests with observers close real windows and pump the event loop
 * instead of asking for the update themselves.
 */
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

#include "ui/ActivationPolicy.h"

namespace {
// Only the addresses matter: they stand in for distinct window identities, and the values are
// never read.
int a, b, c;
}

TEST(ActivationPolicyRules, HasRegularAppWindow)
{
    struct Case
    {
        const char *name;
        // Each entry reads: identity, visible, miniaturised, level, non-activating panel, titled.
        // A window counts when it is visible or miniaturised, titled, not a non-activating panel
        // and at level 100 or below, so 100 passes and 101 fails.
        QList<WindowTraits> windows;
        // Matched against the identity in the traits: with &a ignored, a list of a alone gives
        // false, while a and b still give true through b.
        const void *ignored;
        bool expected;
    } cases[] = {
        {"no windows", {}, nullptr, false},
        {"visible titled", {{&a, true, false, 0, false, true}}, nullptr, true},
        {"miniaturised counts", {{&a, false, true, 0, false, true}}, nullptr, true},
        {"hidden", {{&a, false, false, 0, false, true}}, nullptr, false},
        {"overlay level 101", {{&a, true, false, 101, false, true}}, nullptr, false},
        {"level 100 counts", {{&a, true, false, 100, false, true}}, nullptr, true},
        {"non-activating panel", {{&a, true, false, 0, true, true}}, nullptr, false},
        {"borderless", {{&a, true, false, 0, false, false}}, nullptr, false},
        {"ignored closing window", {{&a, true, false, 0, false, true}}, &a, false},
        {"one of two closes",
         {{&a, true, false, 0, false, true}, {&b, true, false, 0, false, true}}, &a, true},
        {"only the overlay and a panel besides",
         {{&a, true, false, 102, false, false}, {&b, true, false, 0, true, true},
          {&c, false, false, 0, false, true}},
         nullptr, false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(ActivationPolicy::hasRegularAppWindow(k.windows, k.ignored), k.expected) << k.name;
}

TEST(ActivationPolicyRules, WindowTraitsOfQtWindows)
{
    QMainWindow titled;
    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint
                                 | Qt::WindowDoesNotAcceptFocus);
    QWidget declared(nullptr, Qt::Window);
    // The window's flags ask for no raised level, so the 102 read back below can only come from
    // this property.
    declared.setProperty("kestavonWindowLevel", 102);
    titled.show();
    overlay.show();
    declared.show();
    const WindowTraits t = WindowTraits::of(&titled);
    EXPECT_TRUE(t.visible);
    EXPECT_TRUE(t.titled);
    EXPECT_EQ(t.level, 0);
    EXPECT_FALSE(t.nonActivatingPanel);
    const WindowTraits o = WindowTraits::of(&overlay);
    EXPECT_FALSE(o.titled);
    EXPECT_GT(o.level, 100);
    EXPECT_TRUE(o.nonActivatingPanel);
    EXPECT_EQ(WindowTraits::of(&declared).level, 102);
    // Neither window counts: the overlay fails on its level, its missing title and its panel
    // trait, and the declared one on level 102.
    EXPECT_TRUE(ActivationPolicy::hasRegularAppWindow({o, WindowTraits::of(&declared)}) == false);
}

TEST(ActivationPolicyUpdate, SwitchesAndInstallsTheMenuOnlyWhenMissing)
{
    QList<WindowTraits> windows;
    bool hasEditMenu = false;
    int installs = 0, activations = 0;
    bool active = false;
    ActivationPolicy::Hooks h;
    h.windows = [&] { return windows; };
    h.isApplicationActive = [&] { return active; };
    h.activateApplication = [&] { ++activations; };
    h.mainMenuHasEditCommands = [&] { return hasEditMenu; };
    // Setting the flag mimics a successful install; without it the next update would find the menu
    // still missing and install again.
    h.installFreshMainMenu = [&] { ++installs; hasEditMenu = true; };
    ActivationPolicy policy(h);

    policy.updateActivationPolicy();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
    EXPECT_EQ(installs, 0);

    windows = {{&a, true, false, 0, false, true}};
    policy.updateActivationPolicy();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(activations, 1);

    // Still regular, menu present, application active: nothing more happens.
    active = true;
    policy.updateActivationPolicy();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(activations, 1);

    // The recorder took the menu away: the next update puts a fresh one back.
    hasEditMenu = false;
    // Menu and active state are both reset, so the next update, though already Regular, raises
    // both counters from 1 to 2.
    active = false;
    policy.updateActivationPolicy();
    EXPECT_EQ(installs, 2);
    EXPECT_EQ(activations, 2);

    // The last window is about to close.
    policy.updateActivationPolicy(&a);
    // The list still holds a, visible and titled; only passing it as the ignored window leaves
    // nothing that counts.
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}

TEST(ActivationPolicyUpdate, ObserversFollowTheRealWindows)
{
    ActivationPolicy::Hooks h;
    h.windows = [] { return WindowTraits::ofApplicationWindows(); };
    h.mainMenuHasEditCommands = [] { return true; };
    ActivationPolicy policy(h);
    policy.installActivationPolicyObservers();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
    QMainWindow window;
    window.show();
    policy.updateActivationPolicy();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
    window.close();
    // No explicit update follows the close, so the return to Accessory has to come from the
    // observers while events are processed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}

TEST(ActivationPolicyUpdate, OverlayAndMenusClosingNeverPullTheProgramForward)
{
    // Regular (the settings window is open) while another program has the focus: the
    // wheel overlay or a menu going away must not bring our window forward.
    int activations = 0;
    ActivationPolicy::Hooks h;
    h.windows = [] { return WindowTraits::ofApplicationWindows(); };
    bool otherProgramInFront = false;
    h.isApplicationActive = [&] { return !otherProgramInFront; };
    h.activateApplication = [&] { ++activations; };
    h.mainMenuHasEditCommands = [] { return true; };
    ActivationPolicy policy(h);
    QMainWindow settings;
    settings.show();
    policy.installActivationPolicyObservers();
    // Drains what showing the window and installing the observers queued, so that late activations
    // land before the baseline count is taken.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // From here the hook reports the application as inactive, the state in which an update could
    // call for activation.
    otherProgramInFront = true;
    // The unchanged count below would prove little if the policy were not Regular at this point,
    // hence a fatal check.
    ASSERT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
    const int before = activations;

    QWidget overlay(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint
                                 | Qt::WindowDoesNotAcceptFocus);
    // Keeps Qt from activating the overlay on show, so it doesn't disturb the focus by itself.
    overlay.setAttribute(Qt::WA_ShowWithoutActivating);
    overlay.show();
    overlay.close();
    QMenu menu;
    menu.addAction(QStringLiteral("退出"));
    menu.popup(QPoint(10, 10));
    menu.close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(activations, before);
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);

    // Closing the settings window itself makes the program an agent again.
    settings.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}
