/*
 * Builds the error values of the notice client: each factory pairs a kind with the Chinese
 * sentence for the user. Technical facts go into a separate detail string, so they stay out of the
 * shown message.
 */
#include "online/InAppNoticeAPIError.h"

#include "model/TextBounds.h"


InAppNoticeAPIError InAppNoticeAPIError::serverMessage(int statusCode)
{
    // A status of 503 reads 请求失败（503）; the number is also kept on its own for statusCode().
    InAppNoticeAPIError e(Kind::ServerMessage, QStringLiteral("请求失败（%1）").arg(statusCode));
    e.m_statusCode = statusCode;
    return e;
}

InAppNoticeAPIError InAppNoticeAPIError::invalidURL()
{
    return InAppNoticeAPIError(Kind::InvalidURL, QStringLiteral("服务地址无效"));
}

InAppNoticeAPIError InAppNoticeAPIError::invalidResponse()
{
    return InAppNoticeAPIError(Kind::InvalidResponse, QStringLiteral("服务响应无效"));
}

InAppNoticeAPIError InAppNoticeAPIError::responseTooLarge(qint64 limitBytes)
{
    // The bound as the other size messages give it: 4 MiB（4,194,304 字节）.
    InAppNoticeAPIError e(Kind::ResponseTooLarge, QStringLiteral("服务响应超过 %1的大小上限，已停止接收。")
                                                      .arg(TextBounds::byteBoundText(limitBytes)));
    e.m_detail = QStringLiteral("reply over %1 bytes").arg(limitBytes);
    return e;
}

InAppNoticeAPIError InAppNoticeAPIError::transport(NetworkError error)
{
    QString text;
    // Without a default label the compiler can warn when a new NetworkError is not handled here;
    // its text would be empty.
    switch (error) {
    case NetworkError::TimedOut:
        text = QStringLiteral("请求超时。");
        break;
    case NetworkError::ConnectionRefused:
        text = QStringLiteral("未能连接到服务器。");
        break;
    case NetworkError::HostNotFound:
        text = QStringLiteral("未能找到使用指定主机名的服务器。");
        break;
    case NetworkError::ConnectionClosed:
        text = QStringLiteral("网络连接已中断。");
        break;
    case NetworkError::SecureConnectionFailed:
        text = QStringLiteral("发生了SSL错误，无法建立与该服务器的安全连接。");
        break;
    case NetworkError::NetworkUnreachable:
        text = QStringLiteral("似乎已断开与互联网的连接。");
        break;
    case NetworkError::BadRedirect:
        text = QStringLiteral("重定向过多或不安全。");
        break;
    case NetworkError::ProxyAuthenticationRequired:
        text = QStringLiteral("代理服务器要求身份验证。");
        break;
    // The client sorts out TooLarge and InvalidResponse before it calls this, and None gets here
    // only with a status of 0.
    case NetworkError::None:
    case NetworkError::TooLarge:
    case NetworkError::InvalidResponse:
    case NetworkError::Other:
        text = QStringLiteral("发生了未知错误。");
        break;
    }
    InAppNoticeAPIError e(Kind::Transport, text);
    // The number is the enumerator's value, so reordering NetworkError changes what it means in
    // the detail.
    e.m_detail = QStringLiteral("network error %1").arg(int(error));
    return e;
}

InAppNoticeAPIError InAppNoticeAPIError::decoding(const QString &detail)
{
    // The message stays general whatever failed; the decoder's reason is found only in detail.
    InAppNoticeAPIError e(Kind::Decoding, QStringLiteral("未能读取数据，因为它的格式不正确。"));
    e.m_detail = detail;
    return e;
}
