/*
 * Runs ShellScriptService against a real shell while alerts, folder choosers, the file-manager
 * lookup and the front application are faked. The fixture builds one service per test, and scripts
 * report back through files in a temporary folder or through their captured output. A run first
 * passes a preparing phase (confirmation, working folder, texts), then a process phase, then the
 * handling of its result, and its id stays in the running set throughout. Much of the work happens
 * in the event loop, so tests start a run, process events until a condition holds, and only then
 * read files, results and recorded alerts.
 */
#include "actions/ShellScriptService.h"
#include "fakes/FakePlatform.h"
#include "model/ActionItem.h"
#include "ProcessTestHelpers.h"
#include "ScriptFakeUi.h"
#include "SelectionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using kvtest::FakeScriptRunUi;
using kvtest::processEventsUntil;

namespace {

// Builds a shell action with a fresh id, which is the key for the running set and the last
// results, so two actions never share state. The options for alerts, texts and folders stay at
// their defaults, and each test sets just the ones it is about.
ActionItem scriptAction(const QString &script, const QString &label = QStringLiteral("测试脚本"))
{
    ActionItem action;
    action.id = QUuid::createUuid();
    action.type = ActionType::shellScript;
    action.label = label;
    action.content = script;
    return action;
}

// A file that cannot be opened yields a marker text instead of an empty array, so a script that
// wrote an empty value can be told from one that never wrote its file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

class ShellScript : public ::testing::Test
{
public:
    ShellScript()
    {
        // The space and the non-ASCII characters in the folder name show that the path reaches the
        // script unsplit and correctly encoded.
        supportPath = dir.filePath(QStringLiteral("support 数据"));
        QDir().mkpath(supportPath);
        ui = std::make_shared<FakeScriptRunUi>();
        ShellScriptService::Collaborators c;
        c.ui = ui;
        c.applicationSupportPath = [this] { return supportPath; };
        c.front = &fake.frontApplication;
        // Stands in for the file-manager lookup. It counts the request, then either answers inside
        // the call or parks the callback, which lets a test decide when, or how late, the answer
        // arrives.
        c.lookUpFinderFolder = [this](std::function<void(std::optional<QString>)> done) {
            ++finderLookups;
            if (deferFinderAnswer)
                pendingFinderAnswer = std::move(done);
            else
                done(finderAnswer);
            // The returned function is what the service calls to cancel the lookup. It just counts
            // and leaves the parked callback alone, so a test can still deliver an answer after a
            // cancel.
            return std::function<void()>([this] { ++finderLookupCancels; });
        };
        // Both text variables are planted in the environment that scripts inherit. A script that
        // sees "inherited" therefore got a value that should have been removed or replaced.
        c.baseEnvironment = [] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KV_SELECTED"), QStringLiteral("inherited"));
            env.insert(QStringLiteral("KV_COPIED"), QStringLiteral("inherited"));
            return env;
        };
        service = std::make_unique<ShellScriptService>(std::move(c));
    }

    // Runs the action and waits until it is no longer running.
    void runToEnd(const ActionItem &action, const std::optional<QString> &folder = std::nullopt,
                  const std::optional<ShellTextPair> &texts = std::nullopt)
    {
        // The id joins the running set during this call, so the wait below cannot end before the
        // run has begun. A failed wait leaves only this helper, and the calling test goes on to
        // its own checks.
        service->run(action.id, action, folder, texts);
        ASSERT_TRUE(processEventsUntil(
            [&] { return !service->runningActionIDs().contains(action.id); }));
    }
    // Returns no value when nothing was recorded for the action, which keeps a run that was
    // abandoned apart from one whose result holds default values.
    std::optional<ShellScriptRunResult> resultOf(const ActionItem &action) const
    {
        const auto results = service->lastRunResults();
        if (!results.contains(action.id))
            return std::nullopt;
        return results.value(action.id);
    }
    // Path of a file inside the test's temporary folder. Scripts put it between single quotes, so
    // the name must not contain one.
    QString out(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString supportPath;
    FakePlatform fake;
    std::shared_ptr<FakeScriptRunUi> ui;
    std::optional<QString> finderAnswer;
    // The file-manager lookup answers at once from finderAnswer, or, when deferred, when
    // the test calls pendingFinderAnswer.
    bool deferFinderAnswer = false;
    // Tests take this callback out with std::exchange before calling it. It is then empty again,
    // and a later wait for it can be met only by a new lookup.
    std::function<void(std::optional<QString>)> pendingFinderAnswer;
    int finderLookups = 0;
    int finderLookupCancels = 0;
    // Declared last so that it is destroyed first: the callbacks given to it in the constructor
    // read the members above.
    std::unique_ptr<ShellScriptService> service;
};

TEST_F(ShellScript, WritesWhatItWasGivenThroughTheEnvironment)
{
    QTemporaryDir workspace;
    // This file appears only if the shell evaluates one of the command substitutions hidden in the
    // texts below.
    const QString marker = dir.filePath(QStringLiteral("executed"));
    // Mixes quotes, both forms of command substitution, a variable reference, line breaks, a tab
    // and a trailing space. The script must receive it byte for byte, because the text travels as
    // a variable's value and is never pasted into the script. Both %1 marks are replaced by the
    // single arg call.
    const QString selected = QStringLiteral("中文 \"双引号\" 'single' $(touch %1) `touch %1` ${HOME}\n第二行\r\n\ttab ")
                                 .arg(marker);
    const QString copied = QStringLiteral("复制的 $(touch %1)\n").arg(marker);
    // The script is padded with blanks and line breaks at both ends and must still run. The
    // five-argument arg call fills all marks in one pass, so a percent sign in one path cannot be
    // taken for a later mark.
    ActionItem action = scriptAction(
        QStringLiteral("  printf '%s' \"$KESTAVON_APP_SUPPORT\" > '%1'\n"
                       "printf '%s' \"$KESTAVON_WORKSPACE\" > '%2'\n"
                       "printf '%s' \"$KV_SELECTED\" > '%3'\n"
                       "printf '%s' \"$KV_COPIED\" > '%4'\n"
                       "pwd -P > '%5'\n  ")
            .arg(out("support"), out("workspace"), out("selected"), out("copied"), out("pwd")));
    action.shellUsesTextContext = true;
    action.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
    // The stored path has blanks before it and a line break after it. The checks below expect the
    // bare path, both in the script's variable and in the recorded result.
    action.securityScopedPath = QStringLiteral("  ") + workspace.path() + QStringLiteral("\n");
    runToEnd(action, std::nullopt, ShellTextPair{selected, copied});

    EXPECT_EQ(readFile(out("support")), supportPath.toUtf8());
    EXPECT_EQ(readFile(out("workspace")), workspace.path().toUtf8());
    EXPECT_EQ(readFile(out("selected")), selected.toUtf8());
    EXPECT_EQ(readFile(out("copied")), copied.toUtf8());
    // pwd -P prints the path with symbolic links resolved, and a temporary folder may lie behind
    // such a link, so the comparison needs the canonical path. Trimming removes the line break
    // that pwd adds.
    EXPECT_EQ(readFile(out("pwd")).trimmed(), QDir(workspace.path()).canonicalPath().toUtf8());
    EXPECT_FALSE(QFile::exists(marker)) << "a text was executed";
    const auto result = resultOf(action);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->workspacePath, workspace.path());
    EXPECT_TRUE(ui->alerts.empty());
}

TEST_F(ShellScript, TextVariablesOnlyForActionsThatUseThem)
{
    struct Row
    {
        const char *name;
        // Has three states: an absent flag must act like false, even when the caller supplies
        // texts.
        std::optional<bool> usesTexts;
        std::optional<ShellTextPair> texts;
        QString expected;
    } rows[] = {
        {"absent flag drops given texts", std::nullopt, ShellTextPair{"sel", "cop"}, "<unset> <unset>"},
        {"flag off", false, ShellTextPair{"sel", "cop"}, "<unset> <unset>"},
        {"empty texts are defined", true, ShellTextPair{QString(), QString()}, "<> <>"},
        {"texts given", true, ShellTextPair{"sel", "cop"}, "<sel> <cop>"},
    };
    for (const Row &row : rows) {
        // The form ${NAME-unset} falls back only when the variable does not exist, not when it is
        // empty. A removed variable therefore prints <unset> and an empty one prints <>. Since the
        // base environment sets both names, <unset> also proves that the inherited values were
        // taken out.
        ActionItem action = scriptAction(QStringLiteral(
            "print -rn -- \"<${KV_SELECTED-unset}> <${KV_COPIED-unset}>\""));
        action.shellUsesTextContext = row.usesTexts;
        runToEnd(action, std::nullopt, row.texts);
        const auto result = resultOf(action);
        ASSERT_TRUE(result) << row.name;
        EXPECT_EQ(result->output, row.expected) << row.name;
    }
}

TEST_F(ShellScript, ResultAlertsAndLastRunTexts)
{
    struct Row
    {
        const char *name;
        QString script;
        QString label;
        bool showsAlert;
        int exitCode;
        // The label is used as it stands, leading blanks included. Only a label made up entirely
        // of blanks is replaced by the general title.
        QString alertTitle;
        // The body is the trimmed output if there is any, otherwise a line telling success or the
        // exit code. It is limited to 800 characters: 900 characters of output give the first 800,
        // a line break and an ellipsis.
        QString alertBody;
        QString statusText;
        // The text for showing the last run is trimmed as well, but it is not cut at 800
        // characters, so the long row expects all 900. Empty output becomes a placeholder.
        QString displayOutput;
    } rows[] = {
        {"silent failure", "exit 3", "失败脚本", true, 3, "失败脚本", "执行失败（退出码 3）",
         "失败（退出码 3）", "（无输出）"},
        {"silent success", "true", "好脚本", true, 0, "好脚本", "执行完成", "成功", "（无输出）"},
        {"output shown", "echo '  hello 世界  '; exit 1", "x", true, 1, "x", "hello 世界",
         "失败（退出码 1）", "hello 世界"},
        {"label of spaces", "true", "   ", true, 0, "Shell 脚本", "执行完成", "成功", "（无输出）"},
        {"leading spaces kept in title", "true", "  标题", true, 0, "  标题", "执行完成", "成功",
         "（无输出）"},
        {"long output cut", "printf 'x%.0s' {1..900}", "long", true, 0, "long",
         QString(800, QLatin1Char('x')) + QStringLiteral("\n…"), "成功",
         QString(900, QLatin1Char('x'))},
        {"no alert without the flag", "exit 2", "quiet", false, 2, {}, {}, "失败（退出码 2）",
         "（无输出）"},
    };
    for (const Row &row : rows) {
        // The fake is shared by all rows, so earlier alerts must go before their number is
        // checked.
        ui->alerts.clear();
        ActionItem action = scriptAction(row.script, row.label);
        // For rows without an alert the flag stays absent instead of false, which covers the
        // default of an action that never set it.
        if (row.showsAlert)
            action.shellShowsResultAlert = true;
        runToEnd(action);
        const auto result = resultOf(action);
        ASSERT_TRUE(result) << row.name;
        EXPECT_EQ(result->exitCode, row.exitCode) << row.name;
        EXPECT_EQ(result->statusText(), row.statusText) << row.name;
        EXPECT_EQ(result->displayOutput(), row.displayOutput) << row.name;
        if (!row.showsAlert) {
            EXPECT_TRUE(ui->alerts.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(ui->alerts.size(), 1u) << row.name;
        EXPECT_EQ(ui->alerts[0].message, row.alertTitle) << row.name;
        EXPECT_EQ(ui->alerts[0].informativeText, row.alertBody) << row.name;
        // The exit code alone picks the style: 0 is informational and any other code in the table
        // is a warning, whether or not there was output.
        EXPECT_EQ(ui->alerts[0].style, row.exitCode == 0 ? ScriptAlertSpec::Style::Informational
                                                         : ScriptAlertSpec::Style::Warning)
            << row.name;
        EXPECT_EQ(ui->alerts[0].buttons, QStringList{QStringLiteral("好")}) << row.name;
    }
}

TEST_F(ShellScript, StaysRunningUntilTheResultAlertIsDismissed)
{
    ActionItem action = scriptAction(QStringLiteral("echo done"));
    action.shellShowsResultAlert = true;
    // Starts as false, so the test also fails if the alert is never shown and the hook never runs.
    bool runningDuringAlert = false;
    ui->duringAlert = [&](const ScriptAlertSpec &) {
        runningDuringAlert = service->runningActionIDs().contains(action.id);
    };
    runToEnd(action);
    EXPECT_TRUE(runningDuringAlert);
}

TEST_F(ShellScript, ConfirmationComesFirst)
{
    QTemporaryDir workspace;
    struct Row
    {
        const char *name;
        // Only the first button starts the script. The second button and the answer 0 both end the
        // run with no process and no recorded result.
        int response;
        bool withFolder;
        bool runs;
        QString text;
    } rows[] = {
        {"declined", alertSecondButtonResponse, false, false, "  标签 \n工作目录：未设置"},
        {"closed", 0, false, false, "  标签 \n工作目录：未设置"},
        {"accepted", alertFirstButtonResponse, true, true, "  标签 \n工作目录：" + workspace.path()},
    };
    for (const Row &row : rows) {
        ui->alerts.clear();
        ui->alertResponses = {row.response};
        // Each row's script creates a file named after that row, so the file shows exactly which
        // answers let a script run.
        ActionItem action = scriptAction(QStringLiteral("touch '%1'").arg(out(row.name)),
                                         QStringLiteral("  标签 "));
        action.shellConfirmsBeforeRun = true;
        if (row.withFolder) {
            action.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
            action.securityScopedPath = workspace.path();
        }
        runToEnd(action);
        ASSERT_GE(ui->alerts.size(), 1u) << row.name;
        const ScriptAlertSpec &confirm = ui->alerts[0];
        EXPECT_EQ(confirm.message, QStringLiteral("运行该脚本？")) << row.name;
        // The label has blanks at both ends, and the confirmation shows it trimmed: the row's text
        // "  标签 " followed by the folder line is expected as "标签" followed by the same line.
        EXPECT_EQ(confirm.informativeText, QString(row.text).replace("  标签 ", "标签")) << row.name;
        EXPECT_EQ(confirm.buttons, (QStringList{QStringLiteral("运行"), QStringLiteral("取消")}));
        EXPECT_EQ(confirm.style, ScriptAlertSpec::Style::Informational);
        EXPECT_EQ(QFile::exists(out(row.name)), row.runs) << row.name;
        // A declined run leaves no last result at all, not one with an error code.
        EXPECT_EQ(resultOf(action).has_value(), row.runs) << row.name;
    }
}

TEST_F(ShellScript, FixedFolderRemovedBeforeTheStartRunsWithoutIt)
{
    QTemporaryDir workspace;
    ActionItem action = scriptAction(QStringLiteral("print -rn -- ${KESTAVON_WORKSPACE-none}"));
    action.shellConfirmsBeforeRun = true;
    action.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
    action.securityScopedPath = workspace.path();
    // The folder still exists when the run is prepared and disappears while the confirmation is
    // open. It has to be looked at again just before the start, and its loss drops the folder
    // without stopping the script.
    ui->duringAlert = [&](const ScriptAlertSpec &) { workspace.remove(); };
    runToEnd(action);
    const auto result = resultOf(action);
    ASSERT_TRUE(result);
    // The fallback "none" is printed only if the workspace variable is not defined at all, so the
    // path that no longer exists was not handed over.
    EXPECT_EQ(result->output, QStringLiteral("none"));
    EXPECT_FALSE(result->workspacePath.has_value());
}

TEST_F(ShellScript, WorkingFolderModes)
{
    QTemporaryDir picked;
    QTemporaryDir fromFileManager;
    // A path that exists but is no folder. With the fixed mode it counts as having no folder, so
    // the script may still run, unlike a cancelled choice, which abandons the run.
    QFile plainFile(dir.filePath("plain"));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    using Kind = ShellScriptService::WorkingDirectoryChoice::Kind;
    struct Row
    {
        const char *name;
        // Without a mode the stored path decides: a real path acts as fixed, and a path of blanks
        // means no folder. An explicit mode of none wins over a stored path.
        std::optional<ShellWorkingDirectoryMode> mode;
        std::optional<QString> storedPath;
        std::optional<QString> givenFolder;
        std::optional<QString> resolverAnswer;
        // Answers for the alert shown when no file-manager folder is found. The first button leads
        // on to the chooser, the second opens the settings and abandons the run, and 1002 abandons
        // it without opening anything.
        std::deque<int> alertAnswers;
        std::deque<std::optional<QString>> chooserAnswers;
        // Separates running in a folder, running without one, and not running at all. The last two
        // both have an empty path, so the path alone would not tell them apart.
        Kind kind;
        QString path;
        size_t alerts;
        QStringList chooserMessages;
        bool opensSettings;
    } rows[] = {
        {"none", ShellWorkingDirectoryMode::none, picked.path(), {}, {}, {}, {}, Kind::noDirectory, {}, 0, {}, false},
        {"blank path, no mode", std::nullopt, QStringLiteral("  "), {}, {}, {}, {}, Kind::noDirectory, {}, 0, {}, false},
        {"path, no mode is fixed", std::nullopt, picked.path(), {}, {}, {}, {}, Kind::folder, picked.path(), 0, {}, false},
        {"fixed file", ShellWorkingDirectoryMode::fixed, dir.filePath("plain"), {}, {}, {}, {}, Kind::noDirectory, {}, 0, {}, false},
        {"pick cancelled", ShellWorkingDirectoryMode::pickAtRuntime, {}, {}, {}, {}, {std::nullopt}, Kind::abandon, {}, 0, {"选择本次脚本的工作目录"}, false},
        {"pick chosen", ShellWorkingDirectoryMode::pickAtRuntime, {}, {}, {}, {}, {picked.path()}, Kind::folder, picked.path(), 0, {"选择本次脚本的工作目录"}, false},
        {"file manager folder given", ShellWorkingDirectoryMode::finderAtRuntime, {}, fromFileManager.path(), {}, {}, {}, Kind::folder, fromFileManager.path(), 0, {}, false},
        {"nothing found, open settings", ShellWorkingDirectoryMode::finderAtRuntime, {}, {}, {}, {alertSecondButtonResponse}, {}, Kind::abandon, {}, 1, {}, true},
        {"nothing found, choose by hand", ShellWorkingDirectoryMode::finderAtRuntime, {}, {}, {}, {alertFirstButtonResponse}, {picked.path()}, Kind::folder, picked.path(), 1, {"请手动选择工作目录"}, false},
        {"nothing found, cancel", ShellWorkingDirectoryMode::finderAtRuntime, {}, {}, {}, {1002}, {}, Kind::abandon, {}, 1, {}, false},
    };
    for (const Row &row : rows) {
        ui->alerts.clear();
        ui->choosers.clear();
        ui->openedLinks.clear();
        ui->alertResponses = row.alertAnswers;
        ui->chooserAnswers = row.chooserAnswers;
        // The lookup is not deferred in this test, so it answers inside the call and
        // resolveWorkingDirectory can return a finished choice.
        finderAnswer = row.resolverAnswer;
        ActionItem action = scriptAction(QStringLiteral("true"));
        action.shellWorkingDirectoryMode = row.mode;
        action.securityScopedPath = row.storedPath;
        const auto choice = service->resolveWorkingDirectory(action, row.givenFolder);
        EXPECT_EQ(choice.kind, row.kind) << row.name;
        EXPECT_EQ(choice.path, row.path) << row.name;
        ASSERT_EQ(ui->alerts.size(), row.alerts) << row.name;
        if (row.alerts) {
            EXPECT_EQ(ui->alerts[0].message, QStringLiteral("无法读取 Finder 当前文件夹"));
            EXPECT_EQ(ui->alerts[0].buttons,
                      (QStringList{"手动选择…", "打开系统设置", "取消"}));
            EXPECT_EQ(ui->alerts[0].style, ScriptAlertSpec::Style::Warning);
        }
        QStringList messages;
        for (const auto &chooser : ui->choosers) {
            messages << chooser.message;
            EXPECT_EQ(chooser.title, QStringLiteral("选择工作目录"));
            // Both ways into the chooser, picking at run time and choosing by hand after a failed
            // lookup, start in the home folder and share a title. Only the message differs.
            EXPECT_EQ(chooser.startFolder, QDir::homePath());
        }
        EXPECT_EQ(messages, row.chooserMessages) << row.name;
        EXPECT_EQ(!ui->openedLinks.empty(), row.opensSettings) << row.name;
    }
}

TEST_F(ShellScript, AsksTheFileManagerOnlyWhenNoFolderWasGivenAndNeverWaitsForIt)
{
    QTemporaryDir given;
    QTemporaryDir looked;
    ActionItem action = scriptAction(QStringLiteral("pwd -P > '%1'").arg(out("pwd")));
    action.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::finderAtRuntime;

    // The wheel's folder is used as it is.
    runToEnd(action, given.path());
    EXPECT_EQ(finderLookups, 0);
    EXPECT_EQ(readFile(out("pwd")).trimmed(), QDir(given.path()).canonicalPath().toUtf8());

    // Without one the preparing phase asks, and the program goes on while the answer is
    // outstanding: the run stays in preparation, nothing is started.
    deferFinderAnswer = true;
    service->run(action.id, action);
    ASSERT_TRUE(processEventsUntil([&] { return bool(pendingFinderAnswer); }));
    // Gives the service a number of rounds of the event loop in which it could wrongly start the
    // script without an answer.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(service->runningActionIDs().contains(action.id));
    // A process group of 0 means that no process exists for the run, although its id is already in
    // the running set.
    EXPECT_EQ(service->processGroupOf(action.id), 0);
    std::exchange(pendingFinderAnswer, nullptr)(looked.path());
    ASSERT_TRUE(processEventsUntil([&] { return !service->runningActionIDs().contains(action.id); }));
    // One lookup in total: the first run, which was given a folder, made none.
    EXPECT_EQ(finderLookups, 1);
    EXPECT_EQ(readFile(out("pwd")).trimmed(), QDir(looked.path()).canonicalPath().toUtf8());
    EXPECT_TRUE(ui->alerts.empty());

    // A lookup that finds nothing (or runs out of time) gives the alert; cancelled here.
    ui->alertResponses = {1002};
    service->run(action.id, action);
    ASSERT_TRUE(processEventsUntil([&] { return bool(pendingFinderAnswer); }));
    std::exchange(pendingFinderAnswer, nullptr)(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !service->runningActionIDs().contains(action.id); }));
    ASSERT_EQ(ui->alerts.size(), 1u);
    EXPECT_EQ(ui->alerts[0].message, QStringLiteral("无法读取 Finder 当前文件夹"));

    // Stopping the run while the lookup is outstanding cancels the lookup; a late answer
    // changes nothing.
    QFile::remove(out("pwd"));
    // The file from the earlier runs has just been removed. Otherwise its absence at the end could
    // not show that this run never started.
    service->run(action.id, action);
    ASSERT_TRUE(processEventsUntil([&] { return bool(pendingFinderAnswer); }));
    service->stop(action.id);
    // The cancel function is called inside stop. The total of 1 also shows that the two lookups
    // that had already answered were not cancelled.
    EXPECT_EQ(finderLookupCancels, 1);
    EXPECT_FALSE(service->runningActionIDs().contains(action.id));
    // The late answer names a usable folder, so if the stopped run still accepted it, the script
    // would run and write its file.
    std::exchange(pendingFinderAnswer, nullptr)(looked.path());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(QFile::exists(out("pwd")));
    EXPECT_EQ(ui->alerts.size(), 1u);
}

TEST_F(ShellScript, AbandonedChooserRecordsNothing)
{
    ActionItem action = scriptAction(QStringLiteral("touch '%1'").arg(out("ran")));
    action.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::pickAtRuntime;
    // No chooser answer is queued here, and the run ends as a cancelled choice does.
    runToEnd(action);
    EXPECT_FALSE(QFile::exists(out("ran")));
    EXPECT_FALSE(resultOf(action));
    EXPECT_TRUE(ui->alerts.empty());
    // The user interface is hidden once even though no script was started.
    EXPECT_EQ(ui->hideCount, 1);
}

TEST_F(ShellScript, BadTextsStopTheRunBeforeAnyProcess)
{
    ActionItem action = scriptAction(QStringLiteral("touch '%1'").arg(out("ran")), "带文本");
    action.shellUsesTextContext = true;
    // A string holding one NUL character has length 1 and is not empty. An environment value ends
    // at its first NUL, so such a text cannot be passed on whole. The valid selected text puts the
    // failure on the second variable.
    runToEnd(action, std::nullopt, ShellTextPair{QStringLiteral("ok"), QString(QChar(0))});
    EXPECT_FALSE(QFile::exists(out("ran")));
    const auto result = resultOf(action);
    ASSERT_TRUE(result);
    // No process ran, so there is no real exit code. The run is recorded with -1 and the message
    // takes the place of the output.
    EXPECT_EQ(result->exitCode, -1);
    const QString message = QStringLiteral(
        "无法准备脚本输入：KV_COPIED 包含环境变量无法传递的 NUL 字符，脚本未运行。");
    EXPECT_EQ(result->output, message);
    EXPECT_FALSE(result->workspacePath);
    ASSERT_EQ(ui->alerts.size(), 1u); // shown although the action shows no results
    EXPECT_EQ(ui->alerts[0].message, QStringLiteral("带文本"));
    EXPECT_EQ(ui->alerts[0].informativeText, message);
}

TEST_F(ShellScript, LaunchFailure)
{
    ShellScriptService::Collaborators c;
    c.ui = ui;
    c.applicationSupportPath = [this] { return supportPath; };
    // No file exists at this path, so preparation succeeds and the start of the process itself
    // fails.
    c.shellPath = dir.filePath(QStringLiteral("no-zsh"));
    ShellScriptService broken(std::move(c));
    // The result is recorded either way, but the alert follows the action's flag. A failed
    // preparation differs in this, as it is shown regardless of the flag.
    for (bool shows : {false, true}) {
        ui->alerts.clear();
        ActionItem action = scriptAction(QStringLiteral("true"));
        action.shellShowsResultAlert = shows;
        broken.run(action.id, action);
        ASSERT_TRUE(processEventsUntil([&] { return !broken.runningActionIDs().contains(action.id); }));
        const auto result = broken.lastRunResults().value(action.id);
        EXPECT_EQ(result.exitCode, -1);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("启动失败："))) << result.output.toStdString();
        EXPECT_EQ(ui->alerts.size(), shows ? 1u : 0u);
    }
}

TEST_F(ShellScript, BlankScriptOrRunningIdStartsNothing)
{
    // Counting signals catches even a brief entry into the running set, which a look at the set
    // after the call would miss.
    QSignalSpy changes(service.get(), &ShellScriptService::runningActionIDsChanged);
    ActionItem blank = scriptAction(QStringLiteral(" \n\t "));
    service->run(blank.id, blank);
    ActionItem none = scriptAction(QString());
    // An action with no content at all must be handled like one with blank content.
    none.content.reset();
    service->run(none.id, none);
    EXPECT_EQ(changes.count(), 0);

    ActionItem action = scriptAction(QStringLiteral("sleep 1000"));
    service->run(action.id, action);
    EXPECT_TRUE(service->runningActionIDs().contains(action.id));
    // Same id with a different script: the call is ignored while the first run lasts, and it is
    // not queued for later, as the missing file shows at the end.
    service->run(action.id, scriptAction(QStringLiteral("touch '%1'").arg(out("second"))));
    // Waits for a real process, so that the stop below ends a started script and not one still in
    // preparation.
    ASSERT_TRUE(processEventsUntil([&] { return service->processGroupOf(action.id) != 0; }));
    service->stop(action.id);
    ASSERT_TRUE(processEventsUntil([&] { return service->runningActionIDs().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(out("second")));
}

TEST_F(ShellScript, StopEndsTheWholeScriptAndStillReports)
{
    // A background pipe and a foreground command make several processes, so ending only the shell
    // would leave sleeping ones behind. The first line of output is there to show that what was
    // written before the stop is kept.
    ActionItem action = scriptAction(QStringLiteral("echo started; sleep 1000 | cat & sleep 1000"));
    action.shellShowsResultAlert = true;
    service->run(action.id, action);
    pid_t group = 0;
    ASSERT_TRUE(processEventsUntil([&] {
        // The group number is saved here because it is needed after the run has ended, when the
        // test looks for survivors.
        group = service->processGroupOf(action.id);
        return group != 0 && kvtest::livingProcessesInGroup(group).size() >= 3;
    }));
    service->stop(action.id);
    EXPECT_TRUE(service->runningActionIDs().contains(action.id)); // until the result is handled
    ASSERT_TRUE(processEventsUntil([&] { return !service->runningActionIDs().contains(action.id); }));
    // The group's processes may vanish slightly later than the run leaves the running set, so this
    // is waited for and not checked once.
    EXPECT_TRUE(kvtest::waitUntil([&] { return kvtest::livingProcessesInGroup(group).empty(); }));
    const auto result = resultOf(action);
    ASSERT_TRUE(result);
    EXPECT_NE(result->exitCode, 0);
    // The recorded output keeps its line break, while the alert body below is trimmed.
    EXPECT_EQ(result->output, QStringLiteral("started\n"));
    ASSERT_EQ(ui->alerts.size(), 1u);
    EXPECT_EQ(ui->alerts[0].informativeText, QStringLiteral("started"));
}

TEST_F(ShellScript, StopDuringPreparationAndANewRunOfTheSameAction)
{
    // Appends to the file, so a second execution would leave "runrun" instead of "run".
    ActionItem action = scriptAction(QStringLiteral("print -n run >> '%1'").arg(out("runs")));
    action.shellConfirmsBeforeRun = true;
    int confirmations = 0;
    ui->duringAlert = [&](const ScriptAlertSpec &) {
        // Only the first confirmation performs the stop and restart. Without this guard each new
        // run would stop itself and start another.
        if (++confirmations > 1)
            return;
        // The run is still waiting for its answer here, so stop removes the id at once and the
        // same id can be started again from inside the alert.
        service->stop(action.id);
        EXPECT_FALSE(service->runningActionIDs().contains(action.id));
        service->run(action.id, action);
        EXPECT_TRUE(service->runningActionIDs().contains(action.id));
    };
    // The first confirmation is accepted after its run was stopped: it must not run, and
    // must leave the new run alone, which asks again and runs once.
    service->run(action.id, action);
    // Waits for a result first: only the second run can record one. The running set is then
    // awaited as well, since handling the result may still be going on.
    ASSERT_TRUE(processEventsUntil([&] { return resultOf(action).has_value(); }));
    ASSERT_TRUE(processEventsUntil([&] { return service->runningActionIDs().isEmpty(); }));
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(readFile(out("runs")), "run");
}

TEST_F(ShellScript, StopAllEndsPreparingAndRunningScripts)
{
    // exec replaces the shell with sleep, so the signal ends the very process the service started
    // and no shell stands between to turn it into another exit code.
    ActionItem running = scriptAction(QStringLiteral("exec sleep 1000"));
    ActionItem preparing = scriptAction(QStringLiteral("touch '%1'").arg(out("prepared")));
    preparing.shellConfirmsBeforeRun = true;
    service->run(running.id, running);
    ASSERT_TRUE(processEventsUntil([&] { return service->processGroupOf(running.id) != 0; }));
    // Called while one script has a process and the other waits for its confirmation, so a single
    // call has to end both phases.
    ui->duringAlert = [&](const ScriptAlertSpec &) { service->stopAll(); };
    service->run(preparing.id, preparing);
    ASSERT_TRUE(processEventsUntil([&] { return service->runningActionIDs().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(out("prepared")));
    // A process ended by a signal is reported with the signal's own number, not with 128 added to
    // it as shells do.
    EXPECT_EQ(resultOf(running)->exitCode, SIGTERM);
}

TEST_F(ShellScript, CapturesTheFrontApplicationsSelectionWhenNoTextsAreGiven)
{
    kvtest::SteppedClock clock;
    kvtest::ScriptedProbe probe;
    // The probe supplies the selection, including a command substitution that must reach the
    // output as plain characters. It answers at once, so the stepped clock never has to be
    // advanced.
    probe.answers = {kvtest::probeText(QStringLiteral("选中 $(id)"))};
    SelectionCaptureService capture({&fake.clipboard, &fake.selection, &fake.frontApplication,
                                     &fake.trust, &fake.modifiers, &fake.keyPoster,
                                     &fake.userInput},
                                    clock, probe.function());
    fake.frontApplication.setFront(777, QStringLiteral("org.example.Editor"));
    fake.clipboard.setText(QStringLiteral("剪贴板"));
    ShellScriptService::Collaborators c;
    c.ui = ui;
    c.applicationSupportPath = [this] { return supportPath; };
    c.capture = &capture;
    c.front = &fake.frontApplication;
    // Declared after the capture service, to which it holds a plain pointer, so it is destroyed
    // before it.
    ShellScriptService withCapture(std::move(c));

    ActionItem action = scriptAction(QStringLiteral("print -rn -- \"$KV_SELECTED|$KV_COPIED\""));
    action.shellUsesTextContext = true;
    withCapture.run(action.id, action);
    ASSERT_TRUE(processEventsUntil([&] { return withCapture.lastRunResults().contains(action.id); }));
    EXPECT_EQ(withCapture.lastRunResults().value(action.id).output,
              QStringLiteral("选中 $(id)|剪贴板"));
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].pid, 777);

    // A capture that fails reports the error text users see.
    fake.frontApplication.setFront(778, QStringLiteral("org.example.Other"));
    ActionItem second = scriptAction(QStringLiteral("true"), QStringLiteral("取词"));
    second.shellUsesTextContext = true;
    // The front application is noted during this call, while the capture itself takes place later
    // in the event loop. Changing the front from 778 to 779 right after it therefore makes the
    // capture see a different application and fail.
    withCapture.run(second.id, second);
    fake.frontApplication.setFront(779, QStringLiteral("org.example.Third"));
    ASSERT_TRUE(processEventsUntil([&] { return withCapture.lastRunResults().contains(second.id); }));
    EXPECT_EQ(withCapture.lastRunResults().value(second.id).output,
              QStringLiteral("无法准备脚本输入：来源应用已切换，请重新选中文字后运行。"));
}

TEST_F(ShellScript, LastResultOfEachActionIsReplacedByItsNextRun)
{
    ActionItem first = scriptAction(QStringLiteral("echo one"));
    ActionItem other = scriptAction(QStringLiteral("echo other"));
    runToEnd(first);
    runToEnd(other);
    // The id stays the same while the script changes, so the new result replaces the old one and
    // the other action's entry is left as it was. That makes two entries after three runs.
    first.content = QStringLiteral("echo two");
    runToEnd(first);
    EXPECT_EQ(resultOf(first)->output, QStringLiteral("two\n"));
    EXPECT_EQ(resultOf(other)->output, QStringLiteral("other\n"));
    EXPECT_EQ(service->lastRunResults().size(), 2);
}

TEST_F(ShellScript, LargeOutputIsCutAndMarked)
{
    // Writes about 46.9 million bytes, far beyond the limit of 1024 * 1024, so most of the output
    // has to be dropped while the script is still being read to its end.
    ActionItem action = scriptAction(QStringLiteral("seq 1 6000000"));
    runToEnd(action);
    const auto result = resultOf(action);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->output.startsWith(QStringLiteral("[输出已截断，仅保留末尾]\n")));
    // The marker line counts towards the limit: marker and kept tail together make exactly
    // 1,048,576 bytes.
    EXPECT_EQ(result->output.toUtf8().size(), 1024 * 1024);
    EXPECT_TRUE(result->output.endsWith(QStringLiteral("\n6000000\n")));
}

} // namespace
