/*
 * Runs alerts and folder panels through a modal host, with the activation policy working on hooks
 * that count calls instead of touching the desktop. A dialog test builds a probe, a policy on its
 * hooks and a host on that policy, in this order. The answer has to be queued with answerNext
 * before the modal call, because that call returns only when the dialog is closed. The answer runs
 * from the dialog's event loop and leaves what it saw in local variables, which are checked after
 * the call. The screen tests need no dialog.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "ui/ActivationPolicy.h"
#include "support/AlertChecks.h"
#include "ui/ModalHost.h"

namespace {

struct PolicyProbe
{
    int menuInstalls = 0;
    int activations = 0;
    QList<WindowTraits> windows;
};

// The hooks keep a reference to the probe, so it must outlive the policy. A test can change
// probe.windows later and the policy sees the new list at its next query.
ActivationPolicy::Hooks hooksFor(PolicyProbe &probe)
{
    ActivationPolicy::Hooks h;
    h.windows = [&probe] { return probe.windows; };
    h.isApplicationActive = [] { return false; };
    h.activateApplication = [&probe] { ++probe.activations; };
    // Edit commands are reported only after a menu has been installed, so a policy that asks first
    // has no reason to install a second one.
    h.mainMenuHasEditCommands = [&probe] { return probe.menuInstalls > 0; };
    h.installFreshMainMenu = [&probe] { ++probe.menuInstalls; };
    return h;
}

// Answers the next hosted dialog once its modal loop runs.
void answerNext(ModalHost &host, std::function<void(QWidget *)> answer)
{
    // The slot has to disconnect itself, but its connection is known only once connect has
    // returned. Both sides therefore share a handle on the heap, filled in after the lambda has
    // copied the pointer.
    auto conn = std::make_shared<QMetaObject::Connection>();
    *conn = QObject::connect(&host, &ModalHost::modalStarted, &host, [conn, answer](QWidget *dialog) {
        // Makes the answer good for one dialog. Otherwise a nested alert would be given the outer
        // alert's answer as well.
        QObject::disconnect(*conn);
        // Posted to the event loop so that the answer runs after the signal has been delivered.
        // With the dialog as context object, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, answer] { answer(dialog); });
    });
}

// Returns void because the fatal gtest assertions in it need a function without a result.
void clickButton(QWidget *dialog, const QString &title)
{
    auto *box = qobject_cast<QMessageBox *>(dialog);
    ASSERT_NE(box, nullptr);
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == title) {
            b->click();
            return;
        }
    }
    FAIL() << "no button " << title.toStdString();
}

} // namespace

TEST(ModalHostScreens, PreferredScreenFollowsTheLastWheelThenTheMainScreen)
{
    const QList<ModalHost::ScreenInfo> screens = {
        {11, QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
        {22, QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000)},
    };
    // Both main and expected are positions in the list, while lastWheel is a display's ID: ID 22
    // is found at index 1.
    struct Case
    {
        std::optional<quint32> lastWheel;
        std::optional<int> main;
        std::optional<int> expected;
    } cases[] = {
        {22, 0, 1},                        // the wheel's display wins
        {99, 0, 0},                        // unplugged display: the main screen
        {99, std::nullopt, 0},             // no main screen: the first
        {std::nullopt, 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModalHost::preferredScreenIndex(screens, c.lastWheel, c.main), c.expected);
    // With no screens there is no index to give, whatever the wheel's display was.
    EXPECT_EQ(ModalHost::preferredScreenIndex({}, 11, std::nullopt), std::nullopt);
}

TEST(ModalHostScreens, ScreenContainingPointFallsBackToMainScreen)
{
    const QList<ModalHost::ScreenInfo> screens = {
        {1, QRect(0, 0, 1000, 800), {}},
        {2, QRect(-1280, -200, 1280, 1024), {}},
    };
    // The second screen spans x from -1280 to -1, so x = -10 lies on it although the main screen
    // is index 0. The last point is on neither screen and gets the main one, index 1.
    EXPECT_EQ(ModalHost::screenIndexContainingPoint(screens, QPoint(-10, 0), 0), 1);
    EXPECT_EQ(ModalHost::screenIndexContainingPoint(screens, QPoint(500, 400), 1), 0);
    EXPECT_EQ(ModalHost::screenIndexContainingPoint(screens, QPoint(5000, 5000), 1), 1);
}

TEST(ModalHostScreens, HostSitsATenthOfTheHeightAboveTheMiddle)
{
    // A screen that is not at the origin: y grows downward in Qt.
    const QRect area(1920, 100, 1280, 1000);
    // The middle is at y = 100 + 500 = 600; a tenth of the height, 100, is taken off, which gives
    // 500.
    EXPECT_EQ(ModalHost::hostCenter(area), QPoint(1920 + 640, 100 + 500 - 100));
    EXPECT_EQ(ModalHost::hostFrame(area), QRect(2560 - 60, 500 - 60, 120, 120));
}

TEST(ModalHostScreens, DisplayIDIsStableForAScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(displayIDOfScreen(screen), displayIDOfScreen(screen));
    EXPECT_EQ(displayIDOfScreen(nullptr), std::nullopt);
}

TEST(ModalHostAlert, ResponseIsTheButtonPosition)
{
    const QStringList titles = {QStringLiteral("保存"), QStringLiteral("不保存"), QStringLiteral("取消")};
    for (int i = 0; i < titles.size(); ++i) {
        PolicyProbe probe;
        ActivationPolicy policy(hooksFor(probe));
        ModalHost host(policy);
        answerNext(host, [&](QWidget *d) { clickButton(d, titles.at(i)); });
        // The callback fills in the alert before it is shown. The order of the addButton calls
        // sets the responses: with FirstButtonReturn at 1000, the three titles give 1000, 1001 and
        // 1002.
        const int response = host.runModalAlert([&](ModalAlert &a) {
            a.messageText = QStringLiteral("便签未保存");
            a.informativeText = QStringLiteral("是否保存更改？");
            for (const QString &t : titles)
                a.addButton(t);
        });
        EXPECT_EQ(response, ModalAlert::FirstButtonReturn + i);
    }
}

// The program's hosted alerts never break a line inside a word or a name.
TEST(ModalHostAlert, TextWrapsBetweenPhrases)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    // Starts at a value the check refuses, so the test cannot pass if the answer never ran.
    int breaks = -1;
    std::string shown;
    answerNext(host, [&](QWidget *d) {
        auto *box = static_cast<QMessageBox *>(d);
        // Measured before the click, while the dialog is still laid out and on screen.
        breaks = kvtest::alertBreaksInsidePhrases(*box);
        shown = kvtest::alertShownText(*box);
        clickButton(d, QStringLiteral("好"));
    });
    host.runModalAlert([](ModalAlert &a) {
        a.style = ModalAlert::Style::Informational;
        a.messageText = QStringLiteral("先确认");
        a.informativeText = QStringLiteral("单次最长 10 秒。默认配置已经保存完毕，可以继续。");
    });
    EXPECT_EQ(breaks, 0) << shown;
}

TEST(ModalHostAlert, EscapeAnswersWithTheCancelButton)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    // Clicks whichever button the message box holds for Escape, so the test shows that the host
    // chose 取消, here the second one.
    answerNext(host, [](QWidget *d) { static_cast<QMessageBox *>(d)->escapeButton()->click(); });
    const int response = host.runModalAlert([](ModalAlert &a) {
        a.addButton(QStringLiteral("手动选择文件夹…"));
        a.addButton(QStringLiteral("取消"));
    });
    EXPECT_EQ(response, ModalAlert::SecondButtonReturn);
}

TEST(ModalHostAlert, AlertWithoutButtonsGetsOk)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    QString seenText;
    answerNext(host, [&](QWidget *d) {
        seenText = static_cast<QMessageBox *>(d)->text();
        clickButton(d, QStringLiteral("好"));
    });
    EXPECT_EQ(host.runModalAlert([](ModalAlert &a) { a.messageText = QStringLiteral("<b>x</b>"); }),
              ModalAlert::FirstButtonReturn);
    // The markup reaches the message box character for character, neither stripped nor escaped.
    EXPECT_EQ(seenText, QStringLiteral("<b>x</b>"));
}

TEST(ModalHostAlert, AgentBecomesRegularForTheAlertAndBackAfterwards)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ASSERT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
    ModalHost host(policy);
    ActivationPolicy::Policy during = ActivationPolicy::Policy::Accessory;
    int depthDuring = -1;
    answerNext(host, [&](QWidget *d) {
        during = policy.policy();
        depthDuring = policy.modalPresentationDepth();
        // The probe lists no windows, so outside an alert nothing would keep the policy at
        // Regular.
        policy.updateActivationPolicy(); // no effect while the modal runs
        EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
        clickButton(d, QStringLiteral("好"));
    });
    host.runModalAlert([](ModalAlert &) {});
    EXPECT_EQ(during, ActivationPolicy::Policy::Regular);
    EXPECT_EQ(depthDuring, 1);
    EXPECT_EQ(probe.menuInstalls, 1);
    EXPECT_EQ(policy.modalPresentationDepth(), 0);
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}

TEST(ModalHostAlert, AlreadyRegularStaysRegular)
{
    PolicyProbe probe;
    int settings = 0;
    // The address of settings only serves to identify the window; its value is never used.
    probe.windows = {{&settings, true, false, 0, false, true}};
    ActivationPolicy policy(hooksFor(probe));
    policy.updateActivationPolicy();
    ASSERT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
    // Becoming Regular above may already have installed a menu, so the alert is judged by the
    // difference.
    const int installsBefore = probe.menuInstalls;
    ModalHost host(policy);
    answerNext(host, [&](QWidget *d) {
        probe.windows.clear(); // the settings window closed meanwhile: not our business
        clickButton(d, QStringLiteral("好"));
    });
    host.runModalAlert([](ModalAlert &) {});
    EXPECT_EQ(probe.menuInstalls, installsBefore);
    // The window list is empty by now, yet the policy stays: the end of the alert restores what
    // was in force at its start and does not work it out again from the windows.
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Regular);
}

TEST(ModalHostAlert, NestedAlertsRestoreThePolicyOnlyAfterTheOuterOne)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    QList<QString> order;
    ActivationPolicy::Policy afterInner = ActivationPolicy::Policy::Accessory;
    answerNext(host, [&](QWidget *outer) {
        // Queued only now, when the outer answer has been disconnected. Queued together before the
        // outer alert, both would have fired for that first dialog.
        answerNext(host, [&](QWidget *inner) { clickButton(inner, QStringLiteral("内")); });
        // Runs a second modal loop inside the outer answer, so the lines below wait until the
        // inner alert is closed.
        const int r = host.runModalAlert([](ModalAlert &a) { a.addButton(QStringLiteral("内")); });
        order.append(QStringLiteral("inner %1").arg(r));
        afterInner = policy.policy();
        // The inner alert has taken back its own count and the outer one still holds 1, which is
        // why the policy is still Regular here.
        EXPECT_EQ(policy.modalPresentationDepth(), 1);
        clickButton(outer, QStringLiteral("外"));
    });
    const int r = host.runModalAlert([](ModalAlert &a) { a.addButton(QStringLiteral("外")); });
    order.append(QStringLiteral("outer %1").arg(r));
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("inner 1000"), QStringLiteral("outer 1000")}));
    EXPECT_EQ(afterInner, ActivationPolicy::Policy::Regular);
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}

TEST(ModalHostOpenPanel, ReturnsTheChosenFolderOrNothing)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("工作 目录"));
    const QString folder = root.path() + QStringLiteral("/工作 目录");
    ModalOpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.title = QStringLiteral("选择工作目录");
    panel.directory = root.path();

    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    QString title;
    answerNext(host, [&](QWidget *d) {
        auto *dialog = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectFile(folder);
        // QFileDialog::accept is protected; through QDialog the virtual call still reaches it.
        static_cast<QDialog *>(dialog)->accept();
    });
    const auto chosen = host.runModalOpenPanel(panel);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, folder);
    EXPECT_EQ(chosen->displayName, QStringLiteral("工作 目录"));
    EXPECT_EQ(title, QStringLiteral("选择工作目录"));

    // A cancelled panel has to give nothing, not an empty path, so the caller can tell it from a
    // choice.
    answerNext(host, [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
    EXPECT_EQ(host.runModalOpenPanel(panel), std::nullopt);
    EXPECT_EQ(policy.policy(), ActivationPolicy::Policy::Accessory);
}

TEST(ModalHostAlert, AccessoryViewSitsAboveTheButtons)
{
    PolicyProbe probe;
    ActivationPolicy policy(hooksFor(probe));
    ModalHost host(policy);
    // A QPointer turns null when its object is deleted, which lets the last check see that the
    // view went with the alert.
    QPointer<QLineEdit> field;
    int fieldY = -1, buttonsY = -1;
    answerNext(host, [&](QWidget *d) {
        ASSERT_TRUE(field);
        EXPECT_EQ(field->window(), d);
        // Both positions are mapped into the dialog, since the y of a widget within its own parent
        // could not be compared. y grows downward, so the smaller one is higher.
        fieldY = field->mapTo(d, QPoint(0, 0)).y();
        buttonsY = d->findChild<QDialogButtonBox *>()->mapTo(d, QPoint(0, 0)).y();
        clickButton(d, QStringLiteral("好"));
    });
    host.runModalAlert([&](ModalAlert &a) {
        field = new QLineEdit;
        a.accessoryView = field;
    });
    EXPECT_LT(fieldY, buttonsY);
    EXPECT_TRUE(field.isNull());   // gone with the alert
}
