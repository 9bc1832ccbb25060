/*
 * Prints storage messages, one line each. start() connects first, writes the start's messages,
 * then passes the current one through messageChanged, which remembers the last text so that a
 * repeated signal prints nothing.
 */
#include "app/StorageMessageLog.h"

#include "model/ConfigStore.h"

StorageMessageLog::StorageMessageLog(ConfigStore &store, PrintLine printLine, QObject *parent)
    : QObject(parent), m_store(store), m_printLine(std::move(printLine))
{
}

void StorageMessageLog::start()
{
    connect(&m_store, &ConfigStore::persistenceMessageChanged, this, &StorageMessageLog::messageChanged);
    connect(&m_store, &ConfigStore::keptEditsWritten, this, [this](const QString &message) {
        if (m_printLine)
            m_printLine(lineFor(message));
    });
    // The store keeps one message (the start-up's first, or a later one of the wake
    // settings); standard error gets every one.
    for (const QString &message : m_store.startUpMessages()) {
        // The current message is left to messageChanged below: with A and B from the start and A
        // current, B is written here and A after it, each once.
        if (m_printLine && message != m_store.persistenceMessage())
            m_printLine(lineFor(message));
    }
    messageChanged();
}

QString StorageMessageLog::lineFor(const QString &message)
{
    QString text = message;
    // A message of several lines still takes one line: "a", a newline and "b" come out as "a b".
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("kestavon: 配置存储：") + text;
}

void StorageMessageLog::messageChanged()
{
    const QString message = m_store.persistenceMessage();
    if (message.isNull()) {
        m_lastPrinted.clear();
        return;
    }
    if (message == m_lastPrinted)
        return;
    m_lastPrinted = message;
    if (m_printLine)
        m_printLine(lineFor(message));
}
