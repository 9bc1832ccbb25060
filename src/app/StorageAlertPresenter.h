#pragma once
// Brings every storage problem that the configuration store records (a file restored
// from its backup copy, an unreadable file, a failed save, a restore cut short) to the
// user: one line on standard error for each new message, and the "配置存储" alert,
// which comes up by itself and stays until the user confirms it. The store keeps the
// message until then; whoever shows the alert clears it on "好".
#include <QObject>
#include <QString>

#include <functional>

class ConfigStore;

class StorageAlertPresenter final : public QObject
{
    Q_OBJECT
public:
    // Shows the alert for the text; calls `gone` once it is no longer shown (at once
    // when the alert lives in a window that keeps it by itself).
    using ShowAlert = std::function<void(const QString &text, std::function<void()> gone)>;
    using PrintLine = std::function<void(const QString &line)>;

    StorageAlertPresenter(ConfigStore &store, ShowAlert showAlert, PrintLine printLine,
                          QObject *parent = nullptr);

    // Looks at the message already recorded (the start-up's) and follows every change.
    void start();

    // The one line on standard error for a message.
    static QString lineFor(const QString &message);

private:
    void messageChanged();
    void schedule();
    void showPending();

    ConfigStore &m_store;
    ShowAlert m_showAlert;
    PrintLine m_printLine;
    QString m_lastPrinted;
    QString m_lastShown;
    bool m_showing = false;
    bool m_scheduled = false;
};
