/*
 * Starts the shortcuts tool with "run" or "list" and turns its result into an alert or a list of
 * names. A run blocks a detached thread of its own, which works out the failure text there and
 * then queues the result to this object's thread, where the alert is shown first and runFinished
 * is emitted after it. A listing runs on the caller's thread and returns its errors instead of
 * showing them.
 */
#include "actions/MacShortcutsRunner.h"

#include "actions/ProcessCommandRunner.h"
#include "actions/ScriptAlertText.h"
#include "actions/ScriptRunUi.h"

#include <QPointer>
#include <QRegularExpression>

#include <thread>

namespace {
constexpr qsizetype keptOutputBytes = 1024 * 1024;
}

MacShortcutsRunner::MacShortcutsRunner(std::shared_ptr<ScriptRunUi> ui, QString toolPath,
                                       QObject *parent)
    : QObject(parent), m_ui(std::move(ui)), m_toolPath(std::move(toolPath))
{
}

MacShortcutsRunner::~MacShortcutsRunner() = default;

void MacShortcutsRunner::run(const QString &shortcutName)
{
    const QString name = ScriptAlertText::trimmed(shortcutName);
    // A blank name starts nothing: there is no alert and no runFinished.
    if (name.isEmpty())
        return;
    QPointer<MacShortcutsRunner> self(this);
    // Copied, so that the detached thread does not read a member of an object that may be
    // destroyed before the tool ends.
    const QString tool = m_toolPath;
    std::thread([self, tool, name] {
        const ProcessRunOutcome outcome = runProcess(tool, {QStringLiteral("run"), name},
                                                     std::nullopt, std::nullopt,
                                                     keptOutputBytes);
        QString body;
        bool failed = false;
        // Two kinds of failure: the tool gave no result at all, or it ran and ended with a code
        // other than 0.
        if (!outcome.isResult()) {
            failed = true;
            body = QStringLiteral("快捷指令启动失败：") + outcome.error().description;
        } else if (outcome.result().exitCode != 0) {
            failed = true;
            body = failureText(outcome.result().exitCode, outcome.result().output);
        }
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, name, body, failed] {
                if (!self)
                    return;
                if (failed)
                    self->showFailure(name, body);
                Q_EMIT self->runFinished(name);
            },
            Qt::QueuedConnection);
    }).detach();
}

void MacShortcutsRunner::showFailure(const QString &title, const QString &body)
{
    if (!m_ui)
        return;
    m_ui->runAlert(runResultAlertSpec(title, body, false));
}

// The tool's own output is the better explanation, so the exit code is named only when that output
// is blank.
QString MacShortcutsRunner::failureText(qint32 exitCode, const QString &output)
{
    const QString text = ScriptAlertText::trimmed(output);
    if (text.isEmpty())
        return QStringLiteral("快捷指令执行失败（退出码 %1）").arg(exitCode);
    return ScriptAlertText::cutBody(text);
}

QStringList MacShortcutsRunner::parseList(const QString &output)
{
    // "\r\n" comes first in the pattern so that the pair counts as one break. "A\r\n\r\n B \n"
    // gives "A" and "B".
    static const QRegularExpression lineBreaks(
        QStringLiteral("\\r\\n|[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList names;
    for (const QString &piece : output.split(lineBreaks, Qt::SkipEmptyParts)) {
        const QString name = ScriptAlertText::trimmed(piece);
        // SkipEmptyParts only drops pieces of length zero; a line of blanks becomes empty after
        // trimming and is dropped here.
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

MacShortcutsListResult MacShortcutsRunner::listShortcuts(std::stop_token stop) const
{
    const ProcessRunOutcome outcome = runProcess(m_toolPath, {QStringLiteral("list")},
                                                 std::nullopt, std::nullopt, keptOutputBytes,
                                                 stop);
    // A tool that gave no result yields ProcessRunError, a code other than 0 yields
    // MacShortcutsError. An empty list therefore means that the tool succeeded and named no
    // shortcuts.
    if (!outcome.isResult())
        return outcome.error();
    if (outcome.result().exitCode != 0) {
        const QString text = ScriptAlertText::trimmed(outcome.result().output);
        return MacShortcutsError{text.isEmpty() ? QStringLiteral("无法读取快捷指令列表") : text};
    }
    return parseList(outcome.result().output);
}
