#pragma once
// Runs the shell-script actions and knows which of them run and how each last ended.
//
// A run first prepares on the GUI thread (capture and check the selected and copied texts,
// hide the wheel, choose the working folder, ask for confirmation), then "/bin/zsh -lc"
// runs the script through a ProcessCommandRunner: own process group, standard input from
// /dev/null, at most 1 MiB of the newest output kept. The texts reach the script only as
// the environment values "KV_SELECTED" and "KV_COPIED", never inside the script's source.
// The result is kept in lastRunResults and shown in an alert when the action asks for it.
// Stopping a run signals the script's whole process group.
#include "actions/ProcessCommandRunner.h"
#include "actions/SelectionCaptureService.h"
#include "actions/SelectionSourceContext.h"
#include "actions/ShellScriptRunResult.h"
#include "actions/ShellTextContext.h"

#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ActionItem;
class FrontApplicationProvider;
class ScriptRunUi;

class ShellScriptService : public QObject
{
Q_OBJECT
    Q_PROPERTY(QSet<QUuid> runningActionIDs READ runningActionIDs NOTIFY runningActionIDsChanged)
    Q_PROPERTY(QHash<QUuid, ShellScriptRunResult> lastRunResults READ lastRunResults NOTIFY
                   lastRunResultsChanged)
public:
    struct Collaborators
    {
        std::shared_ptr<ScriptRunUi> ui;
        // The data directory, the value of "KESTAVON_APP_SUPPORT".
        std::function<QString()> applicationSupportPath;
        // Text capture for actions that use the text variables, and the front application.
        SelectionCaptureService *capture = nullptr;
        FrontApplicationProvider *front = nullptr;
        // Starts looking up the front file-manager folder, for "finderAtRuntime": done is
        // called once with the folder or nothing (within the lookup's time limit, never
        // after cancel); returns a function that cancels the lookup.
        std::function<std::function<void()>(std::function<void(std::optional<QString>)> done)>
            lookUpFinderFolder;
        // The environment scripts start from (the program's own).
        std::function<QProcessEnvironment()> baseEnvironment;
        QString shellPath = QStringLiteral("/bin/zsh");
    };

    // What the working-folder step decided.
    struct WorkingDirectoryChoice
    {
        enum class Kind { abandon, noDirectory, folder };
        Kind kind = Kind::noDirectory;
        QString path;
        friend bool operator==(const WorkingDirectoryChoice &, const WorkingDirectoryChoice &) = default;
    };

    static constexpr qsizetype maxOutputBytes = 1024 * 1024;

    static ShellScriptService &shared();
    explicit ShellScriptService(Collaborators collaborators, QObject *parent = nullptr);
    ~ShellScriptService() override;

    QSet<QUuid> runningActionIDs() const { return m_runningActionIDs; }
    QHash<QUuid, ShellScriptRunResult> lastRunResults() const { return m_lastRunResults; }

    // Starts the action's script, tracked under `actionID`. `finderFolder` is the folder
    // found at the wheel's release (used by "finderAtRuntime" only); `texts` are the
    // captured (selected, copied) texts. Does nothing for a blank script or a running id.
    void run(const QUuid &actionID, const ActionItem &action,
             const std::optional<QString> &finderFolder = std::nullopt,
             const std::optional<ShellTextPair> &texts = std::nullopt);
    // Stops the preparing or running run of the id.
    void stop(const QUuid &actionID);
    void stopAll();

    // Chooses the working folder; may show the folder chooser or an alert and waits.
    // `finderFolder` is the file-manager folder already looked up (by the wheel at its
    // release or by the preparing phase); the lookup itself never happens here.
    WorkingDirectoryChoice resolveWorkingDirectory(const ActionItem &action,
                                                   const std::optional<QString> &finderFolder);

    // The environment of a script: ours, "KESTAVON_APP_SUPPORT", "KESTAVON_WORKSPACE" when
    // there is a working folder, and the text variables (or none of them).
    std::optional<ShellTextContextError> makeEnvironment(
        QProcessEnvironment &environment, const std::optional<QString> &workingDirectory,
        const std::optional<ShellTextPair> &texts) const;

    // The process group of a running action's script (0 when none); for tests.
    pid_t processGroupOf(const QUuid &actionID) const;

Q_SIGNALS:
    void runningActionIDsChanged(const QSet<QUuid> &ids);
    void lastRunResultsChanged(const QHash<QUuid, ShellScriptRunResult> &results);

private:
    struct PreparingState;
    struct PreparingRun
    {
        QUuid id;
        std::shared_ptr<PreparingState> state;
    };
    struct RunContext
    {
        QString actionLabel;
        bool showsResultAlert = false;
    };

    void prepareAndRun(std::shared_ptr<PreparingState> state);
    void continueAfterTexts(std::shared_ptr<PreparingState> state);
    void continueWithFinderFolder(std::shared_ptr<PreparingState> state);
    bool isCurrent(const PreparingState &state) const;
    void finishPreparing(const QUuid &actionID, const QUuid &token);
    void startProcess(const QUuid &actionID, const QString &script,
                      const std::optional<QString> &workingDirectory, const QString &label,
                      bool showsResultAlert, const std::optional<ShellTextPair> &texts);
    void processEnded(const QUuid &actionID, const std::shared_ptr<ProcessCommandRunner> &runner,
                      const ProcessRunOutcome &outcome, const std::optional<QString> &workspacePath);
    void recordResult(const QUuid &actionID, qint32 exitCode, const QString &output,
                      const std::optional<QString> &workspacePath);
    void finishRun(const QUuid &actionID, const std::shared_ptr<ProcessCommandRunner> &runner);
    void reportPreparationFailure(const QUuid &actionID, const QString &label,
                                  const QString &description);
    void showResultAlert(const QString &label, qint32 exitCode, const QString &output);
    void insertRunning(const QUuid &actionID);
    void removeRunning(const QUuid &actionID);

    Collaborators m_c;
    QSet<QUuid> m_runningActionIDs;
    QHash<QUuid, ShellScriptRunResult> m_lastRunResults;
    QHash<QUuid, std::shared_ptr<ProcessCommandRunner>> m_processes;
    QHash<QUuid, RunContext> m_runContexts;
    QHash<QUuid, PreparingRun> m_preparingRuns;
    int m_publishHold = 0; // >0 while a change of runningActionIDs is being batched
    QSet<QUuid> m_publishedRunning;
};
