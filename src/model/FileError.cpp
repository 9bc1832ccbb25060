/*
 * Turns a failed file operation into a Chinese sentence for the user. Each error carries the
 * operation, the path and either an errno or a ready-made reason; description() puts the operation
 * and file name in front of what reason() returns.
 */
#include "model/FileError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

FileError::FileError(Operation operation, QString path, int errorNumber)
    : m_operation(operation), m_path(std::move(path)), m_errno(errorNumber)
{
}

FileError FileError::withReason(Operation operation, const QString &path, const QString &reason)
{
    // Errno 0 marks an error with no system cause, so an empty reason ends as the plain
    // unknown-error text.
    FileError e(operation, path, 0);
    e.m_reason = reason;
    return e;
}

QString FileError::reason() const
{
    // A reason given by the caller wins over the errno text.
    if (!m_reason.isEmpty())
        return m_reason;
    QString text;
    switch (m_errno) {
    case EACCES:
    case EPERM: text = QStringLiteral("没有权限"); break;
    case ENOENT: text = QStringLiteral("文件或文件夹不存在"); break;
    case ENOSPC: text = QStringLiteral("磁盘空间不足"); break;
    case EDQUOT: text = QStringLiteral("超出磁盘配额"); break;
    case EROFS: text = QStringLiteral("文件系统为只读"); break;
    case EISDIR: text = QStringLiteral("目标是一个文件夹"); break;
    case ENOTDIR: text = QStringLiteral("路径中的某一项不是文件夹"); break;
    case EEXIST: text = QStringLiteral("文件已存在"); break;
    case EIO: text = QStringLiteral("输入输出错误"); break;
    case EFBIG: text = QStringLiteral("文件过大"); break;
    case ENAMETOOLONG: text = QStringLiteral("文件名过长"); break;
    default: text = QStringLiteral("未知错误"); break;
    }
    // The system's own wording follows in brackets, which keeps codes that fall to the default
    // case distinguishable.
    if (m_errno != 0)
        text += QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(m_errno)) + QStringLiteral("）");
    return text;
}

QString FileError::description() const
{
    // Only the last path component is shown: "/a/b/config.json" gives "config.json".
    const QString name = QFileInfo(m_path).fileName();
    QString verb;
    switch (m_operation) {
    case Operation::createFolder: verb = QStringLiteral("无法创建文件夹"); break;
    case Operation::read: verb = QStringLiteral("无法读取文件"); break;
    case Operation::write: verb = QStringLiteral("无法写入文件"); break;
    case Operation::replace: verb = QStringLiteral("无法替换文件"); break;
    case Operation::remove: verb = QStringLiteral("无法删除文件"); break;
    case Operation::sync: verb = QStringLiteral("无法将文件写入磁盘"); break;
    }
    return verb + QStringLiteral("“") + name + QStringLiteral("”：") + reason();
}
