#pragma once
#include <QHostInfo>
#include <QList>
#include <QMutex>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "online/NetworkProxy.h"

class QThreadPool;

// A name's addresses as a blocking call finds them (QHostInfo::fromName: getaddrinfo).
using NetworkNameLookup = std::function<QHostInfo(const QString &host)>;

// The threads on which NetworkClient asks what may keep it waiting for long, or for good:
// the desktop's proxy settings (libproxy may fetch and run a PAC script) on one thread,
// one lookup after the other (Qt hands libproxy one question at a time anyway), so that
// one that hangs holds one thread, not one per request; and names (getaddrinfo, which
// cannot be cancelled, against a resolver that may never answer) on threads of their own,
// up to 20 at once as Qt's own lookups. Never on the GUI thread, and nothing waits for
// them: a request whose answer does not come ends at its deadline, an answer whose
// receiver has gone is dropped, and the program's end does not wait either
// (endWithoutWaiting), as curl leaves a resolver's thread that still runs to itself. Qt's
// own name lookups (QHostInfo::lookupHost) would not do: the application's end waits for
// their threads.
class NetworkLookups
{
public:
    // A lookup on its way; cancel() (on the receiver's thread) drops its answer. It is
    // cancelled when its receiver goes too.
    class Pending
    {
    public:
        void cancel();

    private:
        friend class NetworkLookups;
        QMutex m_mutex;
        QObject *m_receiver = nullptr;   // null once cancelled
    };

    // Asks the desktop's proxy settings for the address on the proxy lookups' thread,
    // after the lookups before it; done gets the answer on the receiver's thread from its
    // event loop, unless the lookup was cancelled first.
    static std::shared_ptr<Pending> askProxy(NetworkProxyLookup lookup, const QUrl &url, QObject *receiver,
                                             std::function<void(const QList<QNetworkProxy> &)> done);
    // Looks the name up on the name lookups' threads; done as above.
    static std::shared_ptr<Pending> resolve(NetworkNameLookup lookup, const QString &host, QObject *receiver,
                                            std::function<void(const QHostInfo &)> done);

    // For the very end of the program, once everything is saved and flushed and the
    // application is gone: no lookup starts from now on, and while one still runs the
    // process ends here with exitCode, without the exit handlers (Qt's would wait for its
    // libproxy thread for good, and the others would take down what a lookup's thread
    // still uses). Returns when none runs.
    static void endWithoutWaiting(int exitCode);

private:
    // Runs lookup on the pool; what it returns (its answer bound to the receiver's work)
    // runs on the receiver's thread from its event loop, unless cancelled first.
    static std::shared_ptr<Pending> start(QThreadPool &pool, QObject *receiver,
                                          std::function<std::function<void()>()> lookup);
};
