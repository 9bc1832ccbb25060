// A link a script opens that the desktop cannot open reaches the user as the run-result
// alert with the desktop's message, whether the opener fails at once or later.
#include <gtest/gtest.h>

#include "app/ModalScriptRunUi.h"
#include "fakes/FakeApplicationCatalogue.h"
#include "fakes/FakeDesktopLauncher.h"
#include "fakes/FakeTrustProbe.h"
#include "platform/linux/XdgDesktopLauncher.h"
#include "wheel/PermissionStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The real adapter with its alerts recorded instead of shown.
class RecordingScriptRunUi : public ModalScriptRunUi
{
public:
    using ModalScriptRunUi::ModalScriptRunUi;
    QList<ScriptAlertSpec> alerts;
    int runAlert(const ScriptAlertSpec &alert) override
    {
        alerts << alert;
        return 0;
    }
};

} // namespace

TEST(ScriptLinkFailure, RefusedAtOnceOrByTheOpenerLater)
{
    FakeDesktopLauncher launcher;
    RecordingScriptRunUi ui([&]() -> DesktopLauncher & { return launcher; });
    const QString missing = QStringLiteral("无法启动“xdg-open”：No such file or directory");
    launcher.openResult = PlatformResult::failure(PlatformError::Code::LaunchFailed, missing);
    ui.openLink(QStringLiteral("x-apple.systempreferences:com.apple.preference.security"));
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts[0].message, QStringLiteral("执行结果"));
    EXPECT_EQ(ui.alerts[0].informativeText, ModalScriptRunUi::linkFailurePrefix() + missing);
    EXPECT_EQ(ui.alerts[0].style, ScriptAlertSpec::Style::Warning);
    EXPECT_EQ(ui.alerts[0].buttons, QStringList{QStringLiteral("好")});

    // Started, then the opener reports that nothing handles the link; a failure of a target
    // that is not one of ours (a quick-open launch) is not reported here.
    launcher.openResult = PlatformResult();
    const QString link = QStringLiteral("https://example.invalid/");
    ui.openLink(link);
    EXPECT_EQ(ui.alerts.size(), 1);
    launcher.failLater(QStringLiteral("/home/user/报告.pdf"), QStringLiteral("没有可打开它的程序。"));
    EXPECT_EQ(ui.alerts.size(), 1);
    launcher.failLater(link, QStringLiteral("没有可打开该链接的程序。"));
    ASSERT_EQ(ui.alerts.size(), 2);
    EXPECT_EQ(ui.alerts[1].informativeText,
              ModalScriptRunUi::linkFailurePrefix() + QStringLiteral("没有可打开该链接的程序。"));
    launcher.failLater(link, QStringLiteral("再次"));
    EXPECT_EQ(ui.alerts.size(), 2); // each opening reports once
}

TEST(ScriptLinkFailure, TheAccessibilitySettingsLinkShowsWhyItDidNotOpen)
{
    // The desktop's opener as it behaves here for the other system's settings address:
    // it finds no method and exits with status 3.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("opened"));
    const QString opener = dir.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n"
                                "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n")
                     .arg(log)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    FakeApplicationCatalogue catalogue;
    XdgDesktopLauncher launcher(catalogue, opener);
    RecordingScriptRunUi ui([&]() -> DesktopLauncher & { return launcher; });
    FakeTrustProbe trust;
    trust.trusted = false;
    PermissionStatus::Environment env;
    env.trust = &trust;
    // As the program wires it (WheelServices): through the script adapter's opener.
    env.openAddress = [&ui](const QString &address) {
        ui.openLink(address);
        return true;
    };
    PermissionStatus status(env);
    status.openAccessibilitySettings();

    QElapsedTimer timer;
    timer.start();
    while (ui.alerts.isEmpty() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts[0].style, ScriptAlertSpec::Style::Warning);
    EXPECT_EQ(ui.alerts[0].informativeText,
              ModalScriptRunUi::linkFailurePrefix() + QStringLiteral("没有找到打开它所需的程序。"));
    QFile opened(log);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}
