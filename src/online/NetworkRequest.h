#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

// One request of the program's HTTP client (NetworkClient::send) and how it ended. The
// request carries its own deadline and its own bound, so no caller can send one without
// them; the outcome carries the body, so no caller can read a reply before it is whole,
// nor read what a refused reply had brought.

// Why a request ended without a whole answer.
enum class NetworkError {
    None,
    // The deadline passed; it runs from the request on, however data trickles in.
    TimedOut,
    // The answer's header or body (announced, as it arrived, or as it inflated) passed
    // the request's bound.
    TooLarge,
    ConnectionRefused,
    HostNotFound,
    // The service closed the connection before its answer was whole, or the proxy closed
    // its tunnel before the secure connection with the service was made.
    ConnectionClosed,
    // No secure connection: the handshake failed or the certificate was not good.
    SecureConnectionFailed,
    // The machine has no route to the service.
    NetworkUnreachable,
    // A redirect down from https to http, to plain http away from this machine, from
    // elsewhere to this machine, to another scheme, or too many of them.
    BadRedirect,
    // The proxy the desktop names wants credentials (407) it was not given or did not
    // take.
    ProxyAuthenticationRequired,
    // What came back is not an HTTP/1 answer we can read.
    InvalidResponse,
    // Anything else the connection reported.
    Other,
};

struct NetworkRequest
{
    // The most a reply body may hold unless a caller says otherwise: the notice list and
    // the usage answers are a few kilobytes; anything near this is not our service.
    static constexpr qint64 DefaultMaxBodyBytes = 4 * 1024 * 1024;
    // The deadline of a request that names none (or none above 0): as the notices'.
    static constexpr int DefaultTimeoutMs = 60000;

    QUrl url;
    QByteArray method = "GET";
    QByteArray contentType;
    QByteArray body;
    // The request ends with TimedOut when it is not over this long after it was sent
    // (DefaultTimeoutMs when not above 0).
    int timeoutMs = DefaultTimeoutMs;
    // The answer's body may hold this much (after inflating, when it comes compressed);
    // its header may take as much again. One byte more ends the request with TooLarge.
    qint64 maxBodyBytes = DefaultMaxBodyBytes;

    static NetworkRequest get(const QUrl &url, int timeoutMs, qint64 maxBodyBytes = DefaultMaxBodyBytes);
    static NetworkRequest post(const QUrl &url, const QByteArray &contentType, const QByteArray &body,
                               int timeoutMs, qint64 maxBodyBytes = DefaultMaxBodyBytes);
};

struct NetworkOutcome
{
    NetworkError error = NetworkError::None;
    // The status of the service's answer, once its header has come (it stays when the
    // body then failed); 0 while none came.
    int status = 0;
    // The whole body (inflated) when error is None; empty otherwise.
    QByteArray body;
    // What went wrong, in the words of the socket or of the reader, for logs.
    QString detail;

    // A whole answer with a status of 200 to 299.
    bool succeeded() const { return error == NetworkError::None && status >= 200 && status <= 299; }
};
