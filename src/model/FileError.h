#pragma once
// A failed file-system operation, with the text shown to the user.
#include <QString>

class FileError
{
public:
    enum class Operation { createFolder, read, write, replace, remove, sync };

    FileError() = default;
    FileError(Operation operation, QString path, int errorNumber);
    // An error made up by a caller (for example an injected test failure).
    static FileError withReason(Operation operation, const QString &path, const QString &reason);

    Operation operation() const { return m_operation; }
    QString path() const { return m_path; }
    int errorNumber() const { return m_errno; }
    QString reason() const;
    // "无法写入文件“config.json”：权限不足（Permission denied）"
    QString description() const;

    bool operator==(const FileError &) const = default;

private:
    Operation m_operation = Operation::read;
    QString m_path;
    int m_errno = 0;
    QString m_reason;
};
