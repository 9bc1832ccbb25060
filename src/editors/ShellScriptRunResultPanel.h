#pragma once
// The "最近运行" panel of the script sheet: while the action runs, "运行中…"; else the last
// result the script service keeps for it (status, finish time, working folder, output);
// else a hint. Runs from the wheel and from the sheet go into the same results, so the
// panel shows whichever ended last. It keeps no state of its own.
#include <QUuid>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class MiddleElidedLabel;
class ShellScriptService;

class ShellScriptRunResultPanel : public QWidget
{
Q_OBJECT
public:
    ShellScriptRunResultPanel(ShellScriptService &service, const QUuid &actionID,
                              QWidget *parent = nullptr);

    enum class Box { running, result, none };
    Box currentBox() const;
    QString statusText() const;
    QColor statusColor() const;
    QString timeText() const;
    QString workspaceText() const;
    QString outputText() const;
    QString hintText() const;

    // Hours, minutes and seconds of the user's locale.
    static QString formatTime(const QDateTime &finishedAt);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void restyle();

    ShellScriptService &m_service;
    QUuid m_actionID;
    QLabel *m_caption;
    QStackedWidget *m_boxes;
    QLabel *m_running;
    QLabel *m_status;
    QLabel *m_time;
    MiddleElidedLabel *m_workspace;
    QPlainTextEdit *m_output;
    QLabel *m_hint;
    bool m_success = true;
};
