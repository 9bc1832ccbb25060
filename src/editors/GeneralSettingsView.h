#pragma once
// The content of the "高级设置" window: one scrolling column of appearance, start-up, wake
// gestures, wheel, backup and restore, privacy, website and user manual. Every control
// writes straight through to the service that owns its setting and shows what that
// service holds; the view keeps only the last launch-at-login error and its alert. The
// column is built afresh whenever the resolved colour scheme changes.
#include "ui/AppearanceMode.h"

#include <QLabel>
#include <QPushButton>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppearanceSettingsStore;
class ConfigStore;
class LaunchAtLoginManager;


class QScrollArea;
class UsageAnalytics;
class WakeSettingsStore;

class GeneralSettingsView : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        LaunchAtLoginManager *launchAtLogin = nullptr;
        WakeSettingsStore *wakeSettings = nullptr;
        AppearanceSettingsStore *appearance = nullptr;
        UsageAnalytics *analytics = nullptr;
        ConfigStore *configStore = nullptr;
        // Opens a web page in the default browser (the desktop's URL handler).
        std::function<void(const QUrl &)> openWebPage;
        std::function<void()> openUserManual;  // the manual, marked seen when it closes
        QUrl websiteURL;
        QUrl privacyPolicyURL;
        QUrl userAgreementURL;
    };

    explicit GeneralSettingsView(Services services, QWidget *parent = nullptr);

    static constexpr int Width = 460;

    // The view's state, for the window and its tests.
    std::optional<QString> launchAtLoginError() const { return m_launchAtLoginError; }
    std::optional<QString> backupAlertMessage() const { return m_backupAlertMessage; }
    bool showingBackupAlert() const;
    QMessageBox *backupAlert() const { return m_alert; }
    QWidget *column() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    ColorScheme builtScheme() const { return m_builtScheme; }

    // The flows behind the buttons.
    void backUp();
    void restore();
    void setLaunchAtLogin(bool enabled);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildColumn();
    void updateLaunchStatusLine();
    // The backup and restore buttons and the restore's progress line, as the store's
    // restore stands now.
    void updateRestoreState();
    void showBackupAlert(const QString &message);
    void openWebPage(const QUrl &url);

    Services m_s;
    QScrollArea *m_scroll = nullptr;
    QPointer<QLabel> m_launchStatus;
    QPointer<QMessageBox> m_alert;
    QPointer<QPushButton> m_backupButton;
    QPointer<QPushButton> m_restoreButton;
    QPointer<QLabel> m_restoreStatus;
    QString m_restoreProgress;
    std::optional<QString> m_launchAtLoginError;
    std::optional<QString> m_backupAlertMessage;
    ColorScheme m_builtScheme = ColorScheme::Light;
};
