#include "app/StorageMessageLog.h"

#include "model/ConfigStore.h"

StorageMessageLog::StorageMessageLog(ConfigStore &store, PrintLine printLine, QObject *parent)
    : QObject(parent), m_store(store), m_printLine(std::move(printLine))
{
}

void StorageMessageLog::start()
{
    connect(&m_store, &ConfigStore::persistenceMessageChanged, this, &StorageMessageLog::messageChanged);
    // The alert shows the start-up's first message; standard error gets every one.
    const QStringList startUp = m_store.startUpMessages();
    for (qsizetype i = 1; i < startUp.size(); ++i) {
        if (m_printLine && startUp.at(i) != m_store.persistenceMessage())
            m_printLine(lineFor(startUp.at(i)));
    }
    messageChanged();
}

QString StorageMessageLog::lineFor(const QString &message)
{
    QString text = message;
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
