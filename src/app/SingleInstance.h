#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

// Keeps Kestavon to one running copy per user. The first start listens on a local socket
// in the user's runtime folder; a second start finds it, asks the running copy to reopen
// (show its settings window) and ends. Only connections from the same user are heard.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/kestavon.sock (Qt's runtime location when the variable is unset).
    static QString defaultSocketPath();

    // True when another copy runs and was asked to reopen; this copy should then end.
    bool notifyRunningInstance(int timeoutMs = 1000);
    // Starts listening; false when the socket cannot be made.
    bool listen();

signals:
    void reopenRequested();

private:
    void handleConnection();

    QString m_path;
    QLocalServer *m_server = nullptr;
};
