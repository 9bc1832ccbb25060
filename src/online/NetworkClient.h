#pragma once
#include <QObject>

#include "online/NetworkReply.h"
#include "online/NetworkRequest.h"

// The program's one HTTP client, shared by the usage reports, the notice client and the
// update check. Requests run on the event loop of the thread that owns it (the GUI
// thread): send() returns at once and the reply's finished comes later, with the whole
// body or why there is none, so nothing ever waits on the network and no caller reads an
// answer the wrong way. Each request has a connection of its own and carries its own
// deadline and bound (see NetworkRequest, NetworkReply). Only HTTP/1.1; redirects are
// followed only within the same scheme, host and port, so a service can never send us on
// to another server.
class NetworkClient : public QObject
{
    Q_OBJECT
public:
    static NetworkClient &shared();
    explicit NetworkClient(QObject *parent = nullptr);
    // Requests still on their way end with it: their connections close and their
    // finished never comes.
    ~NetworkClient() override;

    static constexpr qint64 DefaultMaxBodyBytes = NetworkRequest::DefaultMaxBodyBytes;

    // Sends the request. The reply is the client's and deletes itself once it has told
    // its outcome; connect to its finished at once.
    NetworkReply *send(const NetworkRequest &request);
};
