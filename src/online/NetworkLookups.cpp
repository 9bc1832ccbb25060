#include "online/NetworkLookups.h"

#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// A pool of threads never destroyed, since a pool's destructor waits for its tasks (as
// QCoreApplication's waits for the global pool's and for Qt's own name lookups', which
// is why neither is used). Its threads go when idle and come back with the next lookup.
QThreadPool *leakedPool(int threads)
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return pool;
}

// Lookups between their start and their answer, and whether the program has ended
// (seen by the lookups' threads and by main, in the order they are written).
std::atomic<int> lookupsRunning{0};
std::atomic<bool> lookupsClosed{false};

} // namespace

void NetworkLookups::Pending::cancel()
{
    const QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
}

std::shared_ptr<NetworkLookups::Pending> NetworkLookups::askProxy(NetworkProxyLookup lookup, const QUrl &url,
                                                                  QObject *receiver,
                                                                  std::function<void(const QList<QNetworkProxy> &)> done)
{
    static QThreadPool *const thread = leakedPool(1);
    return start(*thread, receiver, [lookup = std::move(lookup), url, done = std::move(done)] {
        const QList<QNetworkProxy> proxies = lookup(QNetworkProxyQuery(url));
        return std::function<void()>([done, proxies] { done(proxies); });
    });
}

std::shared_ptr<NetworkLookups::Pending> NetworkLookups::resolve(NetworkNameLookup lookup, const QString &host,
                                                                 QObject *receiver,
                                                                 std::function<void(const QHostInfo &)> done)
{
    static QThreadPool *const threads = leakedPool(20);
    return start(*threads, receiver, [lookup = std::move(lookup), host, done = std::move(done)] {
        const QHostInfo info = lookup(host);
        return std::function<void()>([done, info] { done(info); });
    });
}

std::shared_ptr<NetworkLookups::Pending> NetworkLookups::start(QThreadPool &pool, QObject *receiver,
                                                               std::function<std::function<void()>()> lookup)
{
    auto pending = std::make_shared<Pending>();
    pending->m_receiver = receiver;
    // The receiver's end cancels it: destroyed comes on the receiver's thread before Qt
    // drops the receiver's events.
    QObject::connect(receiver, &QObject::destroyed, [pending] { pending->cancel(); });
    // The task holds the pending lookup and copies, never the receiver itself: it may be
    // gone long before a lookup that hangs comes back.
    pool.start([pending, lookup = std::move(lookup)] {
        {
            const QMutexLocker lock(&pending->m_mutex);
            if (!pending->m_receiver)
                return;   // no one waits for it any more
        }
        ++lookupsRunning;
        if (lookupsClosed) {
            --lookupsRunning;
            return;
        }
        const std::function<void()> answer = lookup();
        --lookupsRunning;
        // Posted while the receiver cannot go (it is cancelled under the same lock), and
        // dropped by Qt with the receiver's other events should it go before the event
        // loop hands it over.
        const QMutexLocker lock(&pending->m_mutex);
        if (!pending->m_receiver)
            return;
        QMetaObject::invokeMethod(
            pending->m_receiver,
            [pending, answer] {
                {
                    const QMutexLocker stillWanted(&pending->m_mutex);
                    if (!pending->m_receiver)
                        return;
                }
                answer();
            },
            Qt::QueuedConnection);
    });
    return pending;
}

void NetworkLookups::endWithoutWaiting(int exitCode)
{
    lookupsClosed = true;
    if (lookupsRunning == 0)
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
