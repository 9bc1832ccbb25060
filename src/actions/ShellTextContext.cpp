/*
 * Checks the selected and copied texts against the limits of an environment value, then writes
 * them into a script's environment. A failed check yields an error that names the variable, and
 * description() turns it into the message users read. applyShellTextContext finishes both checks
 * before its first change, so a fault in either text leaves the environment as it was.
 */
#include "actions/ShellTextContext.h"

#include "model/TextBounds.h"

QString ShellTextContextError::description() const
{
    switch (kind) {
    case Kind::ContainsNUL:
        return variable + QStringLiteral(" 包含环境变量无法传递的 NUL 字符，脚本未运行。");
    case Kind::ExceedsByteLimit:
        // The count as every other size message gives it: "65,537 字节".
        return variable + QStringLiteral(" 的 UTF-8 文本为 ") + TextBounds::byteBoundText(byteCount)
               + QStringLiteral("，超过 64 KiB 上限。请缩短文本后重试，脚本未运行。");
    }
    return QString();
}

namespace {

std::optional<ShellTextContextError> checkOne(const char *variable, const QString &text)
{
    // The limit counts UTF-8 bytes, not QChars: 30,000 Chinese characters of three bytes each make
    // 90,000 bytes and are refused.
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return ShellTextContextError{ShellTextContextError::Kind::ContainsNUL,
                                     QString::fromLatin1(variable), 0};
    // Exactly 65,536 bytes still pass.
    if (bytes.size() > shellTextByteLimit)
        return ShellTextContextError{ShellTextContextError::Kind::ExceedsByteLimit,
                                     QString::fromLatin1(variable), bytes.size()};
    return std::nullopt;
}

} // namespace

std::optional<ShellTextContextError> validateShellTextContext(const QString &selected,
                                                              const QString &copied)
{
    if (auto error = checkOne(shellSelectedTextVariable, selected))
        return error;
    return checkOne(shellCopiedTextVariable, copied);
}

std::optional<ShellTextContextError> applyShellTextContext(QProcessEnvironment &environment,
                                                           const std::optional<ShellTextPair> &texts)
{
    if (texts) {
        if (auto error = validateShellTextContext(texts->first, texts->second))
            return error;
    }
    // Removed even when no texts are given, so that values already in the environment do not reach
    // the script.
    environment.remove(QString::fromLatin1(shellSelectedTextVariable));
    environment.remove(QString::fromLatin1(shellCopiedTextVariable));
    if (texts) {
        environment.insert(QString::fromLatin1(shellSelectedTextVariable), texts->first);
        environment.insert(QString::fromLatin1(shellCopiedTextVariable), texts->second);
    }
    return std::nullopt;
}
