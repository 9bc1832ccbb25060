#pragma once
#include <QString>

#include <optional>

#include "online/NetworkRequest.h"

// Why a request of the notice client failed, with the text the notice window shows. The
// service's own failures read 请求失败（<status>）; a base URL that cannot be used reads
// 服务地址无效; an answer that is not HTTP reads 服务响应无效; an answer over the size
// limit reads 服务响应超过 <n> MiB（<bytes> 字节）的大小上限，已停止接收. Failures of the transfer and
// of the JSON keep their own kind and read as the desktop tells them to a Chinese user.
class InAppNoticeAPIError
{
public:
    enum class Kind { ServerMessage, InvalidURL, InvalidResponse, Transport, Decoding, ResponseTooLarge };

    static InAppNoticeAPIError serverMessage(int statusCode);
    static InAppNoticeAPIError invalidURL();
    static InAppNoticeAPIError invalidResponse();
    // A transfer that ended without a whole answer (no service, a time-out, a connection
    // that broke off).
    static InAppNoticeAPIError transport(NetworkError error);
    // A reply bigger than limitBytes, refused before it was all read.
    static InAppNoticeAPIError responseTooLarge(qint64 limitBytes);
    // A body that does not decode into the expected envelope; detail is for logs.
    static InAppNoticeAPIError decoding(const QString &detail);

    Kind kind() const { return m_kind; }
    // The service's status for serverMessage, else none.
    std::optional<int> statusCode() const { return m_statusCode; }
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }
    // What the notice store shows as its error message.
    QString description() const { return m_message; }

private:
    InAppNoticeAPIError(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    QString m_message;
    QString m_detail;
    std::optional<int> m_statusCode;
};
