/*
 * Runs the shell script edit sheet against a real ShellScriptService and checks loading,
 * validation, the saved action and trial runs; the last test covers the help popover on its own.
 * The fixture owns the service, a fake UI that records alerts and a temporary directory, and hands
 * each sheet a pointer to the service. Runs are keyed by action id and belong to the service, so a
 * sheet opened later on the same action picks up the run and its result. Scripts start real
 * processes, so a test waits for the service to go idle before it reads a result.
 */
#include "actions/ShellScriptService.h"
#include "actions/ProcessTestHelpers.h"
#include "actions/ScriptFakeUi.h"
#include "editors/EditorColors.h"
#include "editors/MiddleElidedLabel.h"
#include "editors/ShellScriptEditSheet.h"
#include "editors/ShellScriptRunResultPanel.h"
#include "editors/ShellTextContextHelpButton.h"
#include "editors/ShellTextContextHelpContent.h"
#include "support/KeyboardStops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

using kvtest::FakeScriptRunUi;
using kvtest::processEventsUntil;

namespace {

// The result alert is on here. Tests that run a script turn it off, so that the fake UI isn't
// asked to show a result as well.
ActionItem newScriptAction()
{
    // What the settings window prepares for a new script.
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::shellScript;
    a.label = QStringLiteral("新脚本");
    a.content = QStringLiteral("#!/bin/bash\n\n");
    a.shellShowsResultAlert = true;
    a.shellConfirmsBeforeRun = false;
    a.shellUsesTextContext = false;
    a.icon = QStringLiteral("terminal.fill");
    return a;
}

class ScriptSheet : public ::testing::Test
{
public:
    ScriptSheet()
    {
        ui = std::make_shared<FakeScriptRunUi>();
        ShellScriptService::Collaborators c;
        c.ui = ui;
        // Points the service at the temporary directory, so whatever it stores there goes away
        // with the fixture.
        c.applicationSupportPath = [this] { return dir.path(); };
        service = std::make_unique<ShellScriptService>(std::move(c));
    }
    std::unique_ptr<ShellScriptEditSheet> sheet(const ActionItem &action, bool isNew = false)
    {
        ShellScriptEditSheet::Collaborators c;
        c.service = service.get();
        // Reads folderAnswer when the sheet asks, so a test can set it after opening the sheet.
        // Empty means the choice was cancelled.
        c.chooseFolder = [this] { return folderAnswer; };
        auto s = std::make_unique<ShellScriptEditSheet>(c);
        s->load(action, isNew);
        s->show();
        return s;
    }
    static void setScript(ShellScriptEditSheet &s, const QString &script)
    {
        s.scriptEditor()->setPlainText(script);
    }
    // True once the id has left the service's running set, false if processEventsUntil gives up
    // first. Callers use ASSERT_TRUE, because the checks that follow read the result of the
    // finished run.
    bool waitIdle(const QUuid &id)
    {
        return processEventsUntil([&] { return !service->runningActionIDs().contains(id); });
    }

    // Members are destroyed in reverse order: the service goes first, while the directory and the
    // fake UI it was given still exist. Sheets are locals of the test body, so they are gone
    // before the service they point to.
    QTemporaryDir dir;
    std::shared_ptr<FakeScriptRunUi> ui;
    std::unique_ptr<ShellScriptService> service;
    std::optional<QString> folderAnswer;
};

} // namespace

TEST_F(ScriptSheet, OpensWithTheActionsValuesAndFocus)
{
    auto added = sheet(newScriptAction(), true);
    EXPECT_EQ(added->scriptEditor()->toPlainText(), QStringLiteral("#!/bin/bash\n\n"));
    EXPECT_EQ(added->modePicker()->currentText(), QStringLiteral("无工作目录"));
    EXPECT_TRUE(added->showsResultAlertBox()->isChecked());
    EXPECT_TRUE(added->saveButton()->isEnabled());
    EXPECT_TRUE(added->runButton()->isEnabled());
    // Any one of the three is enough: hasFocus needs an active window, which a test platform may
    // not give, while the sheet's own focusWidget is remembered without one.
    EXPECT_TRUE(added->scriptEditor()->hasFocus() || QApplication::focusWidget() == added->scriptEditor()
                || added->focusWidget() == added->scriptEditor());

    // An older record: no mode but a path opens in "fixed"; no result-alert flag means on.
    ActionItem old;
    old.id = QUuid::createUuid();
    old.type = ActionType::shellScript;
    old.label = QStringLiteral("旧");
    // The blanks around the path are dropped on loading, as the folder label shows below.
    old.securityScopedPath = QStringLiteral("  /tmp/工作  ");
    auto edited = sheet(old);
    EXPECT_EQ(edited->scriptEditor()->toPlainText(), QStringLiteral("#!/bin/bash\n\n"));
    EXPECT_EQ(edited->modePicker()->currentText(), QStringLiteral("固定工作目录"));
    EXPECT_EQ(edited->folderPathLabel()->text(), QStringLiteral("/tmp/工作"));
    EXPECT_TRUE(edited->showsResultAlertBox()->isChecked());
    EXPECT_EQ(edited->focusWidget(), edited->nameField());
    EXPECT_EQ(edited->resultPanel()->currentBox(), ShellScriptRunResultPanel::Box::none);
    EXPECT_EQ(edited->resultPanel()->hintText(), QStringLiteral("尚未运行。点「试运行」，或从转盘触发后回来看结果。"));
}

// The script takes 1,000,000 characters, as every text of an action does; a key typed
// at the bound adds nothing and the sheet says so under the script.
TEST_F(ScriptSheet, TheScriptTakesItsBoundAndSaysSo)
{
    auto s = sheet(newScriptAction(), true);
    EXPECT_EQ(s->scriptEditor()->maximumCharacters(), 1'000'000);
    setScript(*s, QString(1'000'000, QLatin1Char('a')));
    // Moves to the end with no selection, so the key would have to insert a character; with text
    // selected it would replace some and could stay within the bound.
    s->scriptEditor()->moveCursor(QTextCursor::End);
    s->scriptEditor()->setFocus();
    QTest::keyClick(s->scriptEditor(), Qt::Key_B);
    EXPECT_EQ(s->scriptEditor()->toPlainText().size(), 1'000'000);
    bool noticed = false;
    // Searches by text and visibility, since a hidden label that already holds the notice must not
    // count.
    for (QLabel *label : s->findChildren<QLabel *>())
        noticed = noticed || (label->isVisibleTo(s.get()) && label->text() == QStringLiteral("已达 100 万个字符的上限，超出的部分没有加入。"));
    EXPECT_TRUE(noticed);
}

// Every stop of the sheet has a name a screen reader can say: the fields, not the area
// that scrolls them (it took the focus as a stop with no name), also with the fixed
// folder's row shown.
TEST_F(ScriptSheet, EveryStopHasAName)
{
    ActionItem fixed = newScriptAction();
    // A path without a mode opens as "fixed", which is what brings the folder's row into view for
    // the second round.
    fixed.securityScopedPath = QStringLiteral("/tmp/工作");
    for (const auto &[action, isNew] : {std::pair{newScriptAction(), true}, std::pair{fixed, false}}) {
        SCOPED_TRACE(isNew ? "a new script" : "a script with a fixed folder");
        auto shown = sheet(action, isNew);
        // Joined into one string, so a failure prints which stops have no name.
        EXPECT_EQ(kvtest::namelessStops(shown.get()).join(QStringLiteral(", ")).toStdString(), "");
        // Without this the check above would also pass for a sheet in which no stops were found at
        // all.
        EXPECT_FALSE(kvtest::keyboardStops(shown.get()).isEmpty());
    }
}

TEST_F(ScriptSheet, CanSaveAndTheSavedAction)
{
    ActionItem a = newScriptAction();
    // These three fields are set only to show that saving drops them.
    a.shortcut = QStringLiteral("cmd+c");
    a.workflowName = QStringLiteral("wf");
    a.securityScopedBookmark = QByteArray("bm");
    auto s = sheet(a);

    s->nameField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(s->saveButton()->isEnabled());
    EXPECT_FALSE(s->runButton()->isEnabled());
    s->nameField()->setText(QStringLiteral("\t我的脚本 \n"));
    EXPECT_TRUE(s->canSave());

    // A script of nothing but whitespace, line breaks included, counts as empty. This affects only
    // the check; the saved text isn't trimmed.
    setScript(*s, QStringLiteral("  \n\t"));
    EXPECT_FALSE(s->canSave());
    setScript(*s, QStringLiteral("\n\necho hi\n"));

    s->modePicker()->setCurrentIndex(1); // fixed
    EXPECT_TRUE(s->folderRow()->isVisibleTo(s.get()));
    EXPECT_EQ(s->folderPathLabel()->text(), QStringLiteral("未选择固定目录"));
    EXPECT_FALSE(s->clearFolderButton()->isVisibleTo(s.get()));
    // "Fixed" needs a folder: the name and the script are valid here, so the missing path alone
    // blocks saving.
    EXPECT_FALSE(s->canSave());
    // The blanks and the line break are trimmed, so "/srv/data" is what gets saved.
    folderAnswer = QStringLiteral(" /srv/data \n");
    QTest::mouseClick(s->chooseFolderButton(), Qt::LeftButton);
    EXPECT_TRUE(s->canSave());
    EXPECT_TRUE(s->clearFolderButton()->isVisibleTo(s.get()));

    QSignalSpy saveRequests(s.get(), &ShellScriptEditSheet::saveRequested);
    QTest::mouseClick(s->saveButton(), Qt::LeftButton);
    ASSERT_EQ(saveRequests.count(), 1);
    const ActionItem saved = s->editedAction();
    EXPECT_EQ(saved.id, a.id);
    // The leading tab goes, but trimming from the right stops at once at the line break, so the
    // space before it stays too.
    EXPECT_EQ(saved.label, QStringLiteral("我的脚本 \n")); // spaces and tabs only
    EXPECT_EQ(saved.content, QStringLiteral("\n\necho hi\n")); // as typed
    EXPECT_EQ(saved.shellWorkingDirectoryMode, ShellWorkingDirectoryMode::fixed);
    EXPECT_EQ(saved.securityScopedPath, QStringLiteral("/srv/data"));
    EXPECT_FALSE(saved.securityScopedBookmark.has_value());
    EXPECT_FALSE(saved.shortcut.has_value());
    EXPECT_FALSE(saved.workflowName.has_value());
    EXPECT_EQ(saved.icon, QStringLiteral("terminal.fill"));

    // Another mode stores no path; the folder comes back when "fixed" is chosen again.
    s->modePicker()->setCurrentIndex(3);
    EXPECT_EQ(s->editedAction().shellWorkingDirectoryMode, ShellWorkingDirectoryMode::finderAtRuntime);
    EXPECT_FALSE(s->editedAction().securityScopedPath.has_value());
    s->modePicker()->setCurrentIndex(1);
    EXPECT_EQ(s->editedAction().securityScopedPath, QStringLiteral("/srv/data"));
    // Leaves "fixed" chosen with no folder, which disables the save button for the click below.
    QTest::mouseClick(s->clearFolderButton(), Qt::LeftButton);
    EXPECT_FALSE(s->canSave());

    // Cancel never asks to save; a disabled "保存" neither.
    QSignalSpy cancels(s.get(), &ShellScriptEditSheet::cancelRequested);
    QTest::mouseClick(s->saveButton(), Qt::LeftButton);
    QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels.count(), 1);
    EXPECT_EQ(saveRequests.count(), 1);
}

TEST_F(ScriptSheet, TrialRunShowsStopThenTheResult)
{
    ActionItem a = newScriptAction();
    a.shellShowsResultAlert = false;
    auto s = sheet(a);
    // The shell turns $((1+1)) into 2 and prints "  hello 2  "; the panel shows it trimmed as
    // "hello 2".
    setScript(*s, QStringLiteral("echo \"  hello $((1+1))  \"; exit 0"));
    QTest::mouseClick(s->runButton(), Qt::LeftButton);
    // At once: "停止" and "运行中…".
    EXPECT_TRUE(s->stopButton()->isVisibleTo(s.get()));
    EXPECT_FALSE(s->runButton()->isVisibleTo(s.get()));
    EXPECT_EQ(s->resultPanel()->currentBox(), ShellScriptRunResultPanel::Box::running);
    ASSERT_TRUE(waitIdle(a.id));
    EXPECT_TRUE(s->runButton()->isVisibleTo(s.get()));
    EXPECT_EQ(s->resultPanel()->currentBox(), ShellScriptRunResultPanel::Box::result);
    EXPECT_EQ(s->resultPanel()->statusText(), QStringLiteral("成功"));
    EXPECT_EQ(s->resultPanel()->outputText(), QStringLiteral("hello 2"));
    EXPECT_EQ(s->resultPanel()->workspaceText(), QStringLiteral("工作目录：未设置"));
    EXPECT_FALSE(s->resultPanel()->timeText().isEmpty());

    // A failing run, with the sheet's unsaved options: a working folder and confirmation.
    QTemporaryDir work;
    // None of these settings is saved. The stored action has no folder and asks for no
    // confirmation, so the alert and the folder seen below can only come from the sheet's current
    // state.
    s->modePicker()->setCurrentIndex(1);
    folderAnswer = work.path();
    s->chooseWorkingDirectory();
    s->confirmsBeforeRunBox()->setChecked(true);
    // Prints three blanks, which trim to nothing, so the panel shows its "no output" text; the
    // exit code 2 turns up in the status.
    setScript(*s, QStringLiteral("printf '   '; exit 2"));
    s->testRun();
    ASSERT_TRUE(waitIdle(a.id));
    ASSERT_FALSE(ui->alerts.empty());
    // The result alert is off for this action, so the first alert is the question asked before the
    // run.
    EXPECT_EQ(ui->alerts.front().message, QStringLiteral("运行该脚本？"));
    EXPECT_EQ(s->resultPanel()->statusText(), QStringLiteral("失败（退出码 2）"));
    EXPECT_EQ(s->resultPanel()->statusColor(), EditorColors::red(s->resultPanel()->palette()));
    EXPECT_EQ(s->resultPanel()->outputText(), QStringLiteral("（无输出）"));
    EXPECT_EQ(s->resultPanel()->workspaceText(), QStringLiteral("工作目录：") + work.path());
}

TEST_F(ScriptSheet, StopEndsTheWholeRun)
{
    ActionItem a = newScriptAction();
    a.shellShowsResultAlert = false;
    auto s = sheet(a);
    // One sleep runs in the background and one in the foreground, so the group holds more than the
    // shell. Ending only the shell would leave sleeps behind, and ending only the foreground sleep
    // would let the echo run.
    setScript(*s, QStringLiteral("sleep 30 & sleep 30; echo never"));
    s->testRun();
    // The group is 0 until the process has started. It has to be read before the stop, because the
    // check below needs the number after the run is over.
    ASSERT_TRUE(processEventsUntil([&] { return service->processGroupOf(a.id) != 0; }));
    const pid_t group = service->processGroupOf(a.id);
    QTest::mouseClick(s->stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(a.id));
    // Five seconds is far less than the 30 the sleeps would take, so an empty group can't come
    // from them ending by themselves.
    EXPECT_TRUE(processEventsUntil([&] { return kvtest::livingProcessesInGroup(group).empty(); }, 5000));
    EXPECT_NE(s->resultPanel()->statusText(), QStringLiteral("成功"));
    EXPECT_TRUE(s->runButton()->isVisibleTo(s.get()));
}

// A run from the wheel and a trial run of one action share its id: never two at once, no
// process left behind, and the panel shows the run that ended last.
TEST_F(ScriptSheet, WheelRunAndTrialRunOfOneActionNeverOverlap)
{
    ActionItem a = newScriptAction();
    a.shellShowsResultAlert = false;
    // Each script that really starts appends one line here, so the file counts starts whatever the
    // panel shows.
    const QString marker = dir.filePath(QStringLiteral("starts"));
    a.content = QStringLiteral("echo start >> '%1'; sleep 0.4; echo wheel").arg(marker);
    // Started before the sheet exists, so the sheet has to learn of the run from the service when
    // it loads.
    service->run(a.id, a); // from the wheel
    auto s = sheet(a);
    EXPECT_TRUE(s->stopButton()->isVisibleTo(s.get()));
    EXPECT_EQ(s->resultPanel()->currentBox(), ShellScriptRunResultPanel::Box::running);
    setScript(*s, QStringLiteral("echo start >> '%1'; echo trial").arg(marker));
    s->testRun(); // refused while the wheel's run goes on
    ASSERT_TRUE(waitIdle(a.id));
    EXPECT_EQ(s->resultPanel()->outputText(), QStringLiteral("wheel"));
    QFile starts(marker);
    ASSERT_TRUE(starts.open(QIODevice::ReadOnly));
    // Exactly one line: the refused trial run neither started nor was queued to follow the wheel's
    // run.
    EXPECT_EQ(starts.readAll(), QByteArray("start\n"));
    starts.close();

    const QDateTime wheelEnded = service->lastRunResults().value(a.id).finishedAt;
    QTest::mouseClick(s->runButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(a.id));
    EXPECT_EQ(s->resultPanel()->outputText(), QStringLiteral("trial"));
    // Equal times are accepted, since two ends can fall within the clock's resolution.
    EXPECT_GE(service->lastRunResults().value(a.id).finishedAt, wheelEnded);
}

TEST_F(ScriptSheet, ClosingTheSheetLeavesTheRunToTheService)
{
    ActionItem a = newScriptAction();
    a.shellShowsResultAlert = false;
    const QString out = dir.filePath(QStringLiteral("after-close"));
    {
        auto s = sheet(a);
        setScript(*s, QStringLiteral("sleep 0.3; echo done > '%1'; echo closed").arg(out));
        s->testRun();
        // Closing the sheet before the process exists would not test a run that outlives it.
        ASSERT_TRUE(processEventsUntil([&] { return service->processGroupOf(a.id) != 0; }));
    } // the sheet is closed while its trial runs
    // Reopened: it still shows the run, then its result; nothing refers to the old sheet.
    auto reopened = sheet(a);
    EXPECT_TRUE(reopened->stopButton()->isVisibleTo(reopened.get()));
    ASSERT_TRUE(waitIdle(a.id));
    // The file is written only after the sleep, so the script went on past the closing of the
    // sheet that started it.
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(reopened->resultPanel()->outputText(), QStringLiteral("closed"));

    // Closed while running and never reopened: stopping through the service (as quitting
    // does) ends the whole group.
    {
        auto s = sheet(a);
        setScript(*s, QStringLiteral("sleep 30"));
        s->testRun();
        ASSERT_TRUE(processEventsUntil([&] { return service->processGroupOf(a.id) != 0; }));
    }
    // The service still knows the group although the sheet that started the run is gone.
    const pid_t group = service->processGroupOf(a.id);
    service->stopAll();
    ASSERT_TRUE(waitIdle(a.id));
    EXPECT_TRUE(processEventsUntil([&] { return kvtest::livingProcessesInGroup(group).empty(); }, 5000));
}

TEST(ScriptHelp, PopoverOpensOnHoverAndPinsOnClick)
{
    ShellTextContextHelpButton button;
    // Away from the pointer, so only the events the test sends count.
    QCursor::setPos(0, 0);
    button.move(600, 600);
    button.show();
    EXPECT_EQ(button.accessibleName(), QStringLiteral("查看文字变量说明"));
    // The pointer handlers are called directly, so the hover logic is tested without moving a real
    // pointer.
    button.pointerEnteredButton();
    EXPECT_TRUE(button.isPresented());
    button.pointerLeftButton();
    button.pointerEnteredPopover(); // within 300 ms: stays open
    // Waits past the dismiss delay: had entering the popover not cancelled the pending dismissal,
    // it would have closed by now.
    QTest::qWait(ShellTextContextHelpButton::dismissDelayMs + 100);
    EXPECT_TRUE(button.isPresented());
    button.pointerLeftPopover();
    EXPECT_TRUE(processEventsUntil([&] { return !button.isPresented(); }, 2000));

    button.handleClick(); // pinned
    EXPECT_TRUE(button.isPinned());
    button.pointerEnteredButton();
    button.pointerLeftButton();
    // The same wait after leaving the button, but a pinned popover ignores the hover and stays
    // open.
    QTest::qWait(ShellTextContextHelpButton::dismissDelayMs + 100);
    EXPECT_TRUE(button.isPresented());
    button.handleClick();
    EXPECT_FALSE(button.isPresented());
    EXPECT_FALSE(button.isPinned()); // the next hover is unpinned again

    button.handleClick();
    // The content is looked up while the popover is open, after a third click has presented it
    // again.
    auto *content = button.popover()->findChild<ShellTextContextHelpContent *>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->closeButton()->accessibleName(), QStringLiteral("关闭说明"));
    QTest::mouseClick(content->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(button.isPresented());

    const QString sample = ShellTextContextHelpContent::sampleText();
    // The first line has 28 characters, the line break is 1 and the second line has 26, which
    // makes 55. The \n inside the quotes counts as two characters, a backslash and an n, because
    // printf is the one to interpret it.
    EXPECT_EQ(sample.size(), 55);
    EXPECT_EQ(sample, QStringLiteral("printf '%s\\n' \"$KV_SELECTED\"\nprintf '%s\\n' \"$KV_COPIED\""));
}
