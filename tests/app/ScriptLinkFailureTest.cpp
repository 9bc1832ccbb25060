// A link a script opens that the desktop cannot open reaches the user as the run-result
// alert with the desktop's message, whether the opener fails at once or later.
#include <gtest/gtest.h>

#include "app/ModalScriptRunUi.h"
#include "fakes/FakeDesktopLauncher.h"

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
