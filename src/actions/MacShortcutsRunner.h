#pragma once
// Runs the user's shortcuts by name with the desktop's shortcuts tool and lists the
// shortcuts that exist. Linux has no such tool: a run shows "快捷指令启动失败：" with the
// launch error and the listing fails with it. Runs are not tracked: a second release starts
// a second run.
#include "actions/ProcessCommandResult.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stop_token>
#include <variant>

class ScriptRunUi;

struct MacShortcutsError
{
    // The listing failed; the text is its description.
    QString listFailed;
    QString description() const { return listFailed; }
    friend bool operator==(const MacShortcutsError &, const MacShortcutsError &) = default;
};

// The names, the launch error of the tool, or a failed listing.
using MacShortcutsListResult = std::variant<QStringList, ProcessRunError, MacShortcutsError>;

class MacShortcutsRunner : public QObject
{
Q_OBJECT
public:
    static MacShortcutsRunner &shared();

    // `ui` shows the failure alerts (on this object's thread); `toolPath` is the tool.
    explicit MacShortcutsRunner(std::shared_ptr<ScriptRunUi> ui,
                                QString toolPath = QStringLiteral("/usr/bin/shortcuts"),
                                QObject *parent = nullptr);
    ~MacShortcutsRunner() override;

    // Returns at once; the tool runs on a background thread and a failure is shown in an
    // alert titled with the trimmed name.
    void run(const QString &shortcutName);

    // Blocking (call it away from the GUI thread): the names in the tool's order.
    MacShortcutsListResult listShortcuts(std::stop_token stop = {}) const;

    // The alert text of a failed run (exit code not 0).
    static QString failureText(qint32 exitCode, const QString &output);
    // One name per line; empty lines dropped, each name trimmed.
    static QStringList parseList(const QString &output);

Q_SIGNALS:
    // Emitted after a run has ended (and its alert, if any, was dismissed); for tests.
    void runFinished(const QString &shortcutName);

private:
    void showFailure(const QString &title, const QString &body);

    std::shared_ptr<ScriptRunUi> m_ui;
    const QString m_toolPath;
};
