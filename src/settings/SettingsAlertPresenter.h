#pragma once
// The five alerts of the settings window, raised from the state of the view model and of
// the running-action guard, one at a time, as window-modal message boxes:
//   "停止正在运行的脚本？"  "停止并继续" (destructive) / "取消" (cancel)
//   "删除分组？"            "删除" (destructive) / "取消" (cancel)
//   "删除应用配置？"        "删除" (destructive) / "取消" (cancel)
//   "轮盘配置"              "好" (cancel)
//   "配置存储"              "好" (cancel)
// Escape answers as the cancel button does; whatever closes an alert clears its state.
#include <QObject>
#include <QPointer>

class QMessageBox;
class QPushButton;
class QWidget;
class SettingsViewModel;

class SettingsAlertPresenter : public QObject
{
    Q_OBJECT
public:
    enum class Kind { none, stopRunning, deleteFolder, deleteProfile, wheelIO, storage };

    SettingsAlertPresenter(SettingsViewModel &model, QWidget *window);
    ~SettingsAlertPresenter() override;

    // The alert up now (null and none when no alert is up).
    QMessageBox *currentAlert() const;
    Kind currentKind() const;

    // The window became visible: alerts that came up while it was hidden show now.
    void windowShown();
    // Shows the alert whose state is up, or closes one whose state went away.
    void refresh();

    static QString okButtonText() { return QStringLiteral("好"); }
    // The single "好" button of an alert (cancel role, no action; Escape answers it), as
    // the settings windows' alerts use it.
    static QPushButton *addOkButton(QMessageBox &box);

private:
    Kind wantedKind() const;
    void present(Kind kind);
    void answered(Kind kind, bool confirmed);

    SettingsViewModel &m_model;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_box;
    Kind m_kind = Kind::none;
    bool m_answering = false;
};
