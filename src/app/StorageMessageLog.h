#pragma once
// Writes every new storage message of the configuration store (a file restored from its
// backup copy, an unreadable file, a failed save, a restore cut short) as one line on
// standard error, beside the "配置存储" alert that the settings window shows for it. A
// message is written once; the same text again after it was confirmed is a new outcome.
// So is the word that the edits kept without the data folder's lock are written.
#include <QObject>
#include <QString>

#include <functional>

class ConfigStore;

class StorageMessageLog final : public QObject
{
    Q_OBJECT
public:
    using PrintLine = std::function<void(const QString &line)>;

    StorageMessageLog(ConfigStore &store, PrintLine printLine, QObject *parent = nullptr);

    // Writes the messages of the start-up (all of them, though the store keeps only the
    // first) and follows every change.
    void start();

    static QString lineFor(const QString &message);

private:
    void messageChanged();

    ConfigStore &m_store;
    PrintLine m_printLine;
    QString m_lastPrinted;
};
