/*
 * Runs MacShortcutsRunner against small shell scripts that take the place of the real command line
 * tool, with a fake UI that records alerts. A run is asynchronous: the test spins the event loop
 * until runFinished arrives and then looks at the alerts. Listing returns its outcome directly, as
 * names or as one of two error types. Scripts and paths live in a temporary directory that must
 * outlast the runner using them.
 */
#include "actions/MacShortcutsRunner.h"
#include "ScriptFakeUi.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kvtest::FakeScriptRunUi;
using kvtest::processEventsUntil;

namespace {

// Writes an executable stand-in for the shortcuts tool and returns its path.
QString writeTool(const QTemporaryDir &dir, const QByteArray &body)
{
    // The file name is fixed, so a second call with the same directory replaces the earlier
    // script. Finish with one runner before writing the tool for the next.
    const QString path = dir.filePath(QStringLiteral("shortcuts"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    // Without the execute permission the launch itself would fail, and cases about exit codes
    // would test the wrong path. The file is closed first so that the script is completely
    // written.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

struct RunCase
{
    const char *name;
    QString shortcut;
    QByteArray tool;    // shell body; empty: no tool at all
    bool expectsAlert;
    QString alertTitle;
    QString alertText;  // exact text, or a prefix when it ends in "…"
};

// Lets GoogleTest print the case name in failure messages, not the raw bytes of the struct.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

class ShortcutsRunnerRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ShortcutsRunnerRun, ShowsFailuresOnly)
{
    const RunCase &c = GetParam();
    QTemporaryDir dir;
    // An empty body leaves the path pointing at a file that was never created, which provokes the
    // launch failure.
    const QString tool = c.tool.isEmpty() ? dir.filePath(QStringLiteral("missing-tool"))
                                          : writeTool(dir, c.tool);
    auto ui = std::make_shared<FakeScriptRunUi>();
    MacShortcutsRunner runner(ui, tool);
    QSignalSpy finished(&runner, &MacShortcutsRunner::runFinished);
    runner.run(c.shortcut);
    // A blank name must start nothing, so there is no signal to wait for; one pass of the event
    // loop delivers what is already queued.
    if (c.shortcut.trimmed().isEmpty()) {
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(ui->alerts.empty());
        return;
    }
    ASSERT_TRUE(processEventsUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(finished.at(0).at(0).toString(), c.shortcut.trimmed());
    if (!c.expectsAlert) {
        EXPECT_TRUE(ui->alerts.empty());
        return;
    }
    // The alert has to be recorded by the time runFinished is seen, because nothing waits for it
    // here.
    ASSERT_EQ(ui->alerts.size(), 1u);
    const ScriptAlertSpec &alert = ui->alerts.front();
    EXPECT_EQ(alert.message, c.alertTitle);
    EXPECT_EQ(alert.style, ScriptAlertSpec::Style::Warning);
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("好")});
    // The ellipsis marks a prefix match and is chopped off before comparing. It is needed for the
    // launch failure, whose ending comes from the system.
    if (c.alertText.endsWith(QStringLiteral("…")))
        EXPECT_TRUE(alert.informativeText.startsWith(c.alertText.chopped(1)))
            << alert.informativeText.toStdString();
    else
        EXPECT_EQ(alert.informativeText, c.alertText);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. The success script exits with 0 only if it receives "run" and the trimmed name, so
// the absence of an alert also proves the arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutsRunnerRun,
    ::testing::Values(
        RunCase{"blank_name", QStringLiteral("   "), "echo ran >&2; exit 1", false, {}, {}},
        RunCase{"success_shows_nothing", QStringLiteral(" 天气 "),
                "[ \"$1\" = run ] && [ \"$2\" = 天气 ] && echo done", false, {}, {}},
        RunCase{"failure_without_output", QStringLiteral("A"), "exit 1", true,
                QStringLiteral("A"), QStringLiteral("快捷指令执行失败（退出码 1）")},
        RunCase{"failure_message_shown", QStringLiteral("A"), "echo '  no such shortcut '; exit 2",
                true, QStringLiteral("A"), QStringLiteral("no such shortcut")},
        RunCase{"long_failure_cut", QStringLiteral("A"),
                "i=0; while [ $i -lt 900 ]; do printf x; i=$((i+1)); done; exit 1", true,
                QStringLiteral("A"), QString(800, QLatin1Char('x')) + QStringLiteral("\n…")},
        RunCase{"missing_tool", QStringLiteral("A"), QByteArray(), true, QStringLiteral("A"),
                QStringLiteral("快捷指令启动失败：…")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShortcutsRunner, ParsesOneNamePerLine)
{
    // Blank lines vanish and names are trimmed, while order and duplicates are kept: "b" appears
    // twice in the next check, which also covers the rarer Unicode line separators.
    EXPECT_EQ(MacShortcutsRunner::parseList(QStringLiteral("A\r\n\r\n  B  \r\n")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(MacShortcutsRunner::parseList(
                  QStringLiteral("a\rb\u000Bc\u000Cd\u0085e\u2028f\u2029g\n  \nb")),
              (QStringList{"a", "b", "c", "d", "e", "f", "g", "b"}));
    EXPECT_TRUE(MacShortcutsRunner::parseList(QString()).isEmpty());
}

TEST(ShortcutsRunner, ListingOutcomes)
{
    QTemporaryDir dir;
    auto ui = std::make_shared<FakeScriptRunUi>();

    MacShortcutsRunner listing(ui, writeTool(dir, "[ \"$1\" = list ] && printf 'B\\r\\n\\r\\n  A  \\r\\n'"));
    auto names = listing.listShortcuts();
    ASSERT_TRUE(std::holds_alternative<QStringList>(names));
    EXPECT_EQ(std::get<QStringList>(names), (QStringList{"B", "A"}));

    // This overwrites the script of the runner above, which has already returned its list. With no
    // output to quote, the error falls back to a general description.
    MacShortcutsRunner silentFailure(ui, writeTool(dir, "exit 1"));
    auto failed = silentFailure.listShortcuts();
    ASSERT_TRUE(std::holds_alternative<MacShortcutsError>(failed));
    EXPECT_EQ(std::get<MacShortcutsError>(failed).description(),
              QStringLiteral("无法读取快捷指令列表"));

    MacShortcutsRunner missing(ui, dir.filePath(QStringLiteral("none")));
    auto launch = missing.listShortcuts();
    ASSERT_TRUE(std::holds_alternative<ProcessRunError>(launch));
    EXPECT_EQ(std::get<ProcessRunError>(launch).kind, ProcessRunError::Kind::LaunchFailed);
    // Listing hands its errors to the caller and shows no alert, unlike a run.
    EXPECT_TRUE(ui->alerts.empty());
}

} // namespace
