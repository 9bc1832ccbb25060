/*
 * Takes an action's script from a request to a recorded result, with one run at a time per id.
 * run() marks the id as running and queues the preparation, whose steps pass one shared
 * PreparingState along until startProcess takes over. A stop can arrive between those steps, so a
 * cancelled flag and a per-run token are checked before the process starts. processEnded then
 * stores the result, may show an alert and frees the id. Observers follow the running set through
 * m_publishedRunning, which lets a short internal change pass unseen.
 */
#include "actions/ShellScriptService.h"

#include "actions/ScriptAlertText.h"
#include "actions/ScriptRunUi.h"
#include "actions/ShellWorkingDirectory.h"
#include "model/ActionItem.h"
#include "model/KestavonPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

// Everything one preparing run carries between its asynchronous steps. Callbacks hold it by shared
// pointer, so it outlives its entry in m_preparingRuns and a late callback can still read that its
// run was stopped.
struct ShellScriptService::PreparingState
{
    QUuid actionID;
    // Differs for each run() call, which tells two runs of the same action id apart.
    QUuid token;
    ActionItem action;
    std::optional<QString> finderFolder;
    std::optional<ShellTextPair> texts;
    std::optional<SelectionSourceContext> source;
    // Set by stop() and not cleared again; a new run of the id gets a new state instead.
    bool cancelled = false;
    std::shared_ptr<SelectionCaptureService::Capture> capture;
    // Cancels the file-manager folder lookup while it runs.
    std::function<void()> cancelFolderLookup;
};

namespace {

QString defaultApplicationSupportPath()
{
    return KestavonPaths().applicationSupportDirectory();
}

} // namespace

ShellScriptService::ShellScriptService(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // Only these two functions get a fallback, because makeEnvironment calls them without a check.
    // The other collaborators may stay unset and are tested where they are used.
    if (!m_c.baseEnvironment)
        m_c.baseEnvironment = [] { return QProcessEnvironment::systemEnvironment(); };
    if (!m_c.applicationSupportPath)
        m_c.applicationSupportPath = defaultApplicationSupportPath;
}

ShellScriptService::~ShellScriptService() = default;

// --- published state ---------------------------------------------------------------

void ShellScriptService::insertRunning(const QUuid &actionID)
{
    m_runningActionIDs.insert(actionID);
    // The signal goes out only when the set differs from the one last announced and no batch is
    // open; continueWithFinderFolder makes up for it when its batch closes.
    if (m_publishHold == 0 && m_publishedRunning != m_runningActionIDs) {
        m_publishedRunning = m_runningActionIDs;
        Q_EMIT runningActionIDsChanged(m_runningActionIDs);
    }
}

void ShellScriptService::removeRunning(const QUuid &actionID)
{
    m_runningActionIDs.remove(actionID);
    if (m_publishHold == 0 && m_publishedRunning != m_runningActionIDs) {
        m_publishedRunning = m_runningActionIDs;
        Q_EMIT runningActionIDsChanged(m_runningActionIDs);
    }
}

pid_t ShellScriptService::processGroupOf(const QUuid &actionID) const
{
    // The process id serves as the group id because the script runs in its own process group.
    const auto runner = m_processes.value(actionID);
    return runner ? runner->processId() : 0;
}

// --- run ---------------------------------------------------------------------------

void ShellScriptService::run(const QUuid &actionID, const ActionItem &action,
                             const std::optional<QString> &finderFolder,
                             const std::optional<ShellTextPair> &texts)
{
    if (!action.content || action.content->trimmed().isEmpty())
        return;
    // A second request for a preparing or running id is dropped, not queued.
    if (m_runningActionIDs.contains(actionID))
        return;
    auto state = std::make_shared<PreparingState>();
    state->actionID = actionID;
    state->token = QUuid::createUuid();
    state->action = action;
    state->finderFolder = finderFolder;
    state->texts = texts;
    // The source is read during this call, not in the queued step, since another application may
    // have come to the front by then. Texts handed in by the caller make it needless.
    if (action.shellUsesTextContext.value_or(false) && !texts && m_c.front)
        state->source = SelectionSourceContext::current(*m_c.front);
    // Marking the id before the preparation is queued makes a second run() refuse it at once, and
    // lets stopAll() find it.
    insertRunning(actionID);
    m_preparingRuns.insert(actionID, PreparingRun{state->token, state});
    QPointer<ShellScriptService> self(this);
    // The preparation starts from the event loop, so run() returns before any capture, folder
    // chooser or alert begins.
    QTimer::singleShot(0, this, [self, state] {
        if (self)
            self->prepareAndRun(state);
    });
}

bool ShellScriptService::isCurrent(const PreparingState &state) const
{
    // False once stop() has taken the entry, and also when a newer run has replaced it: if run A
    // is stopped and the id starts again as run B, A's late callback finds B's token and gives up.
    const auto it = m_preparingRuns.constFind(state.actionID);
    return it != m_preparingRuns.constEnd() && it->id == state.token;
}

void ShellScriptService::finishPreparing(const QUuid &actionID, const QUuid &token)
{
    // A stale token changes nothing here, so a stopped run cannot clear the entry or the running
    // mark of its successor.
    const auto it = m_preparingRuns.constFind(actionID);
    if (it == m_preparingRuns.constEnd() || it->id != token)
        return;
    m_preparingRuns.remove(actionID);
    // With a process registered under the id, the mark belongs to that process and finishRun
    // removes it.
    if (!m_processes.contains(actionID))
        removeRunning(actionID);
}

void ShellScriptService::prepareAndRun(std::shared_ptr<PreparingState> state)
{
    const bool usesTexts = state->action.shellUsesTextContext.value_or(false);
    if (!usesTexts) {
        // Texts passed in for an action that does not use them are dropped here, so they are
        // neither validated nor able to fail the run.
        state->texts.reset();
        continueAfterTexts(state);
        return;
    }
    if (state->cancelled) {
        finishPreparing(state->actionID, state->token);
        return;
    }
    if (state->texts) {
        continueAfterTexts(state);
        return;
    }
    if (!m_c.capture) {
        // Without a capture service the run goes on with a default pair rather than none, so it
        // still passes through the text validation.
        state->texts = ShellTextPair{};
        continueAfterTexts(state);
        return;
    }
    QPointer<ShellScriptService> self(this);
    // The handle is kept in the state so that stop() can cancel the capture while it is under way.
    state->capture = m_c.capture->capture(
        state->source, [self, state](const SelectionCaptureOutcome &outcome) {
            if (!self)
                return;
            // The capture is over, so stop() must not find a handle to cancel any more.
            state->capture.reset();
            switch (outcome.status) {
            case SelectionCaptureOutcome::Status::cancelled:
                self->finishPreparing(state->actionID, state->token);
                return;
            case SelectionCaptureOutcome::Status::failed:
                // A run that was stopped meanwhile ends silently, with no recorded failure and no
                // alert.
                if (self->isCurrent(*state) && !state->cancelled)
                    self->reportPreparationFailure(state->actionID, state->action.label,
                                                   selectionCaptureErrorDescription(outcome.error));
                self->finishPreparing(state->actionID, state->token);
                return;
            case SelectionCaptureOutcome::Status::captured:
                state->texts = ShellTextPair{outcome.selected, outcome.copied};
                // Resume outside the capture's own call stack.
                QTimer::singleShot(0, self.data(), [self, state] {
                    if (self)
                        self->continueAfterTexts(state);
                });
                return;
            }
        });
}

void ShellScriptService::continueAfterTexts(std::shared_ptr<PreparingState> state)
{
    const QUuid id = state->actionID;
    const QUuid token = state->token;
    const ActionItem &action = state->action;
    // This covers captured texts and those given to run() alike, and comes before the wheel is
    // hidden or a folder is asked for.
    if (state->texts) {
        if (auto error = validateShellTextContext(state->texts->first, state->texts->second)) {
            if (isCurrent(*state) && !state->cancelled)
                reportPreparationFailure(id, action.label, error->description());
            finishPreparing(id, token);
            return;
        }
    }
    if (state->cancelled || !isCurrent(*state)) {
        finishPreparing(id, token);
        return;
    }
    // The wheel goes away only once the texts are ready, ahead of the folder and confirmation
    // steps.
    if (m_c.ui)
        m_c.ui->hideWheelImmediately();

    // The wheel found no file-manager folder at its release (or the run did not come
    // from the wheel): ask now, without waiting on the GUI thread.
    if (action.effectiveShellWorkingDirectoryMode() == ShellWorkingDirectoryMode::finderAtRuntime
        && !state->finderFolder && m_c.lookUpFinderFolder) {
        QPointer<ShellScriptService> self(this);
        // Shared by the answer callback and the cancel function, so whichever comes first wins and
        // the other has no effect on the run.
        auto answered = std::make_shared<bool>(false);
        auto cancel = m_c.lookUpFinderFolder([self, state, answered](std::optional<QString> folder) {
            if (*answered)
                return;
            *answered = true;
            state->cancelFolderLookup = nullptr;
            if (!self)
                return;
            state->finderFolder = folder;
            self->continueWithFinderFolder(state);
        });
        // The lookup may have answered before it returned; then there is nothing left to cancel,
        // and the run has already continued from the callback.
        if (!*answered)
            state->cancelFolderLookup = [answered, cancel] {
                *answered = true;
                if (cancel)
                    cancel();
            };
        return;
    }
    continueWithFinderFolder(state);
}

void ShellScriptService::continueWithFinderFolder(std::shared_ptr<PreparingState> state)
{
    const QUuid id = state->actionID;
    const QUuid token = state->token;
    const ActionItem &action = state->action;
    // The lookup may have taken a while, so a stop is checked for before any dialog opens.
    if (state->cancelled || !isCurrent(*state)) {
        finishPreparing(id, token);
        return;
    }
    const WorkingDirectoryChoice choice = resolveWorkingDirectory(action, state->finderFolder);
    // Choosing a folder can wait for the user, so the checks are repeated afterwards. Abandoning
    // ends the run without recording a result, unlike a failed preparation.
    if (choice.kind == WorkingDirectoryChoice::Kind::abandon || state->cancelled
        || !isCurrent(*state)) {
        finishPreparing(id, token);
        return;
    }
    std::optional<QString> workingDirectory;
    if (choice.kind == WorkingDirectoryChoice::Kind::folder)
        workingDirectory = choice.path;

    if (action.shellConfirmsBeforeRun.value_or(false)) {
        ScriptAlertSpec confirm;
        confirm.style = ScriptAlertSpec::Style::Informational;
        confirm.message = QStringLiteral("运行该脚本？");
        const QString label = ScriptAlertText::trimmed(action.label);
        confirm.informativeText = (label.isEmpty() ? QStringLiteral("Shell 脚本") : label)
                                  + (workingDirectory
                                         ? QStringLiteral("\n工作目录：") + *workingDirectory
                                         : QStringLiteral("\n工作目录：未设置"));
        confirm.buttons = {QStringLiteral("运行"), QStringLiteral("取消")};
        const int response = m_c.ui ? m_c.ui->runAlert(confirm) : 0;
        // Any response but the first button, "运行", drops the run without a result.
        if (response != alertFirstButtonResponse) {
            finishPreparing(id, token);
            return;
        }
    }
    // A last check, for a stop that came while the confirmation was open.
    if (state->cancelled || !isCurrent(*state)) {
        finishPreparing(id, token);
        return;
    }
    // Leaving the preparing phase and starting the process is one change for observers.
    ++m_publishHold;
    // This must precede startProcess, which refuses an id still marked as running. The set goes
    // from {A} to {} and back to {A}; under the hold observers see no change.
    finishPreparing(id, token);
    startProcess(id, action.content.value_or(QString()), workingDirectory, action.label,
                 action.shellShowsResultAlert.value_or(false),
                 action.shellUsesTextContext.value_or(false) ? state->texts : std::nullopt);
    --m_publishHold;
    // If startProcess returned without starting anything, the id is gone from the set and is
    // announced here.
    if (m_publishedRunning != m_runningActionIDs) {
        m_publishedRunning = m_runningActionIDs;
        Q_EMIT runningActionIDsChanged(m_runningActionIDs);
    }
}

ShellScriptService::WorkingDirectoryChoice ShellScriptService::resolveWorkingDirectory(
    const ActionItem &action, const std::optional<QString> &finderFolder)
{
    using Kind = WorkingDirectoryChoice::Kind;
    // No path from the chooser means giving up the run, not running it without a folder.
    auto chosen = [](const std::optional<QString> &path) {
        return path ? WorkingDirectoryChoice{Kind::folder, *path}
                    : WorkingDirectoryChoice{Kind::abandon, QString()};
    };
    switch (action.effectiveShellWorkingDirectoryMode()) {
    case ShellWorkingDirectoryMode::none:
        return {Kind::noDirectory, QString()};
    // A fixed folder that no longer exists does not stop the script: it runs with no working
    // directory, whereas the two runtime modes abandon the run when they end up without a folder.
    case ShellWorkingDirectoryMode::fixed: {
        const auto folder = ShellWorkingDirectory::existingShellWorkingDirectoryURL(
            ShellWorkingDirectory::shellWorkingDirectoryPath(action));
        return folder ? WorkingDirectoryChoice{Kind::folder, *folder}
                      : WorkingDirectoryChoice{Kind::noDirectory, QString()};
    }
    case ShellWorkingDirectoryMode::pickAtRuntime:
        if (!m_c.ui)
            return {Kind::abandon, QString()};
        return chosen(m_c.ui->chooseFolder(QStringLiteral("选择工作目录"),
                                           QStringLiteral("选择本次脚本的工作目录"),
                                           QDir::homePath()));
    case ShellWorkingDirectoryMode::finderAtRuntime: {
        if (finderFolder)
            return {Kind::folder, *finderFolder};
        if (!m_c.ui)
            return {Kind::abandon, QString()};
        ScriptAlertSpec alert;
        alert.style = ScriptAlertSpec::Style::Warning;
        alert.message = QStringLiteral("无法读取 Finder 当前文件夹");
        alert.informativeText = QStringLiteral(
            "请到「系统设置 → 隐私与安全性 → 自动化」中允许 Kestavon 控制 Finder，然后重试。"
            "\n\n也可先手动选择一个文件夹继续运行。");
        alert.buttons = {QStringLiteral("手动选择…"), QStringLiteral("打开系统设置"),
                         QStringLiteral("取消")};
        const int response = m_c.ui->runAlert(alert);
        if (response == alertFirstButtonResponse)
            return chosen(m_c.ui->chooseFolder(QStringLiteral("选择工作目录"),
                                               QStringLiteral("请手动选择工作目录"),
                                               QDir::homePath()));
        // Opening the settings also abandons this run; the user has to start the action again
        // afterwards.
        if (response == alertSecondButtonResponse)
            m_c.ui->openLink(QStringLiteral(
                "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
        return {Kind::abandon, QString()};
    }
    }
    return {Kind::noDirectory, QString()};
}

std::optional<ShellTextContextError> ShellScriptService::makeEnvironment(
    QProcessEnvironment &environment, const std::optional<QString> &workingDirectory,
    const std::optional<ShellTextPair> &texts) const
{
    // The base comes first so that the values inserted after it replace inherited ones of the same
    // name. On a returned error the environment is already partly filled, and startProcess
    // discards it.
    environment = m_c.baseEnvironment();
    environment.insert(QStringLiteral("KESTAVON_APP_SUPPORT"), m_c.applicationSupportPath());
    if (workingDirectory)
        environment.insert(QStringLiteral("KESTAVON_WORKSPACE"), *workingDirectory);
    return applyShellTextContext(environment, texts);
}

void ShellScriptService::startProcess(const QUuid &actionID, const QString &script,
                                      const std::optional<QString> &workingDirectory,
                                      const QString &label, bool showsResultAlert,
                                      const std::optional<ShellTextPair> &texts)
{
    const QString trimmedScript = ScriptAlertText::trimmed(script);
    if (trimmedScript.isEmpty())
        return;
    // Up to the environment check nothing is registered, so these early returns have nothing to
    // undo.
    if (m_runningActionIDs.contains(actionID))
        return;
    // The folder may have gone while the user answered.
    const std::optional<QString> directory =
        ShellWorkingDirectory::existingShellWorkingDirectoryURL(workingDirectory);
    QProcessEnvironment environment;
    if (auto error = makeEnvironment(environment, directory, texts)) {
        reportPreparationFailure(actionID, label, error->description());
        return;
    }
    // The context, the runner and the running mark are all in place before the runner starts, so
    // processEnded finds the alert settings and stop() finds a runner to cancel.
    m_runContexts.insert(actionID, RunContext{label, showsResultAlert});
    auto runner = ProcessCommandRunner::create(m_c.shellPath,
                                               {QStringLiteral("-lc"), trimmedScript},
                                               directory, environment, maxOutputBytes);
    m_processes.insert(actionID, runner);
    insertRunning(actionID);
    QPointer<ShellScriptService> self(this);
    // The callback holds the runner as well, which keeps it alive until processEnded has compared
    // it with the registered one.
    runner->run([self, actionID, runner, directory](const ProcessRunOutcome &outcome) {
        // Called on a thread of the runner; the rest happens on the GUI thread. The shared
        // service lives as long as the program, so this also holds during shutdown.
        ShellScriptService *service = self.data();
        if (!service)
            return;
        QMetaObject::invokeMethod(
            service,
            [self, actionID, runner, directory, outcome] {
                if (self)
                    self->processEnded(actionID, runner, outcome, directory);
            },
            Qt::QueuedConnection);
    });
}

void ShellScriptService::processEnded(const QUuid &actionID,
                                      const std::shared_ptr<ProcessCommandRunner> &runner,
                                      const ProcessRunOutcome &outcome,
                                      const std::optional<QString> &workspacePath)
{
    // Stays -1 when the outcome carries an error instead of a result; the text then holds the
    // error's description.
    qint32 exitCode = -1;
    QString text;
    if (outcome.isResult()) {
        exitCode = outcome.result().exitCode;
        text = outcome.result().output;
    } else {
        text = QStringLiteral("启动失败：") + outcome.error().description;
    }
    // The result is stored before the alert, so observers need not wait for the user to close it.
    recordResult(actionID, exitCode, text, workspacePath);
    const auto context = m_runContexts.constFind(actionID);
    if (context != m_runContexts.constEnd()) {
        // The context is copied and erased before the alert, so nothing refers into the hash while
        // the alert is up.
        const RunContext run = *context;
        m_runContexts.erase(context);
        if (run.showsResultAlert)
            showResultAlert(run.actionLabel, exitCode, text);
    }
    // Last on purpose: until the alert call returns the id counts as running, and run() refuses
    // it.
    finishRun(actionID, runner);
}

void ShellScriptService::recordResult(const QUuid &actionID, qint32 exitCode,
                                      const QString &output,
                                      const std::optional<QString> &workspacePath)
{
    // Replaces the id's earlier result, so one result is kept per action.
    m_lastRunResults.insert(actionID, ShellScriptRunResult{exitCode, output,
                                                           QDateTime::currentDateTime(),
                                                           workspacePath});
    Q_EMIT lastRunResultsChanged(m_lastRunResults);
}

void ShellScriptService::finishRun(const QUuid &actionID,
                                   const std::shared_ptr<ProcessCommandRunner> &runner)
{
    const auto it = m_processes.constFind(actionID);
    // Only the runner that ended is removed, not another one registered under the same id.
    if (it != m_processes.constEnd() && *it == runner)
        m_processes.erase(it);
    removeRunning(actionID);
}

void ShellScriptService::reportPreparationFailure(const QUuid &actionID, const QString &label,
                                                  const QString &description)
{
    const QString message = QStringLiteral("无法准备脚本输入：") + description;
    // Uses -1 and no workspace, as no process was started. The alert that follows does not depend
    // on the action's result-alert setting, which applies to scripts that ran.
    recordResult(actionID, -1, message, std::nullopt);
    showResultAlert(label, -1, message);
}

void ShellScriptService::showResultAlert(const QString &label, qint32 exitCode,
                                         const QString &output)
{
    if (!m_c.ui)
        return;
    const QString title = ScriptAlertText::trimmedKeepingLineBreaks(label).isEmpty()
                              ? QStringLiteral("Shell 脚本")
                              : label;
    // Blank output gets a sentence in its place: exit code 2 gives "执行失败（退出码 2）", 0 gives "执行完成".
    // Other output is passed through cutBody.
    QString body = ScriptAlertText::trimmed(output);
    if (body.isEmpty())
        body = exitCode != 0 ? QStringLiteral("执行失败（退出码 %1）").arg(exitCode)
                             : QStringLiteral("执行完成");
    else
        body = ScriptAlertText::cutBody(body);
    m_c.ui->runAlert(runResultAlertSpec(title, body, exitCode == 0));
}

// --- stop --------------------------------------------------------------------------

void ShellScriptService::stop(const QUuid &actionID)
{
    // Taking the entry out first makes isCurrent() false for every callback of this run still to
    // come.
    if (auto preparing = m_preparingRuns.take(actionID); preparing.state) {
        preparing.state->cancelled = true;
        // The local copy keeps the capture alive through cancel() while the state has already let
        // go of it.
        if (auto capture = preparing.state->capture) {
            preparing.state->capture.reset();
            capture->cancel();
        }
        if (auto cancel = std::exchange(preparing.state->cancelFolderLookup, nullptr))
            cancel();
    }
    // A running script keeps its entry and its running mark here; both go when the runner reports
    // the end and processEnded runs, so the stopped run still gets a result.
    if (const auto runner = m_processes.value(actionID)) {
        runner->cancel();
        return;
    }
    // With no process there will be no processEnded, so the mark is removed right away.
    m_runContexts.remove(actionID);
    removeRunning(actionID);
}

void ShellScriptService::stopAll()
{
    // Iterates over a copy, because stop() can remove ids from the member set during the loop.
    const QSet<QUuid> ids = m_runningActionIDs;
    for (const QUuid &id : ids)
        stop(id);
}
