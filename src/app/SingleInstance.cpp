/*
 * Uses a local socket to find out whether the same user already has a copy running. A starting
 * copy calls notifyRunningInstance first; if that connects, it sends one command and the other
 * copy emits reopenRequested. Otherwise listen() claims the path, and handleConnection serves
 * later starts from the event loop.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const QByteArray ReopenCommand = QByteArrayLiteral("reopen\n");

// Reads the peer's user id from the kernel; a missing descriptor or a failed query counts as a
// stranger.
bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred cred = {};
    socklen_t len = sizeof(cred);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !QFileInfo(dir).isDir()) // a relative value is ignored
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir + QStringLiteral("/kestavon.sock");
}

// Needs no event loop because it blocks: up to timeoutMs to connect and as long again to write, so
// about two seconds at most with the default 1000.
bool SingleInstance::notifyRunningInstance(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(ReopenCommand);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

// Must follow a failed notifyRunningInstance: when the path is taken, the socket there is removed,
// which would cut a live copy off from later starts.
bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::handleConnection);
    if (m_server->listen(m_path))
        return true;
    // Nobody answered on it (notifyRunningInstance came first): a socket left by a copy
    // that was killed.
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void SingleInstance::handleConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied until it
    // returns null.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray data = socket->readAll();
            if (data.startsWith(ReopenCommand.trimmed()))
                emit reopenRequested();
            socket->disconnectFromServer();
        });
    }
}
