#include "app/StorageAlertPresenter.h"

#include "model/ConfigStore.h"

#include <QTimer>

StorageAlertPresenter::StorageAlertPresenter(ConfigStore &store, ShowAlert showAlert, PrintLine printLine,
                                             QObject *parent)
    : QObject(parent), m_store(store), m_showAlert(std::move(showAlert)), m_printLine(std::move(printLine))
{
}

void StorageAlertPresenter::start()
{
    connect(&m_store, &ConfigStore::persistenceMessageChanged, this, &StorageAlertPresenter::messageChanged);
    messageChanged();
}

QString StorageAlertPresenter::lineFor(const QString &message)
{
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QStringLiteral("kestavon: 配置存储：") + text;
}

void StorageAlertPresenter::messageChanged()
{
    const QString message = m_store.persistenceMessage();
    if (message.isNull()) {
        // Confirmed (or cleared by its owner): the same text later is a new outcome.
        m_lastPrinted.clear();
        m_lastShown.clear();
        return;
    }
    if (message != m_lastPrinted) {
        m_lastPrinted = message;
        if (m_printLine)
            m_printLine(lineFor(message));
    }
    schedule();
}

void StorageAlertPresenter::schedule()
{
    // Never from inside the store's own operation (a save in the middle of an edit): the
    // alert comes up once the event loop is back.
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        showPending();
    });
}

void StorageAlertPresenter::showPending()
{
    if (m_showing || !m_showAlert)
        return;
    const QString message = m_store.persistenceMessage();
    if (message.isNull() || message == m_lastShown)
        return;
    m_lastShown = message;
    m_showing = true;
    m_showAlert(message, [this] {
        m_showing = false;
        schedule(); // a message recorded while the alert was up comes next
    });
}
