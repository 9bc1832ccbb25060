#include "actions/FinderFolderResolver.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QUrl>

const QStringList &FinderFolderResolver::scriptSources()
{
    static const QStringList sources = {
        QStringLiteral("tell application \"Finder\"\n"
                       "  if (count of windows) is 0 then return \"\"\n"
                       "  try\n"
                       "    return POSIX path of (target of front window as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
        QStringLiteral("tell application \"Finder\"\n"
                       "  if (count of Finder windows) is 0 then return \"\"\n"
                       "  try\n"
                       "    return POSIX path of (target of Finder window 1 as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
        QStringLiteral("tell application \"Finder\"\n"
                       "  try\n"
                       "    return POSIX path of (insertion location as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
    };
    return sources;
}

std::optional<QString> FinderFolderResolver::currentFolderURL(const QString &osascriptPath)
{
    // The automation-permission question and the in-process script engine belong to a
    // desktop this system does not run on: there is nothing to ask and no engine, so each
    // in-process attempt "cannot be created" and the command-line fallback follows.
    for (const QString &source : scriptSources()) {
        if (auto folder = runOsascript(source, osascriptPath))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> FinderFolderResolver::runOsascript(const QString &source,
                                                          const QString &osascriptPath)
{
    QProcess process;
    process.setProgram(osascriptPath);
    process.setArguments({QStringLiteral("-e"), source});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const QByteArray bytes = process.readAllStandardOutput();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return folderURL(text.trimmed());
}

std::optional<QString> FinderFolderResolver::resultText(const std::optional<QString> &stringValue,
                                                        const QByteArray &rawBytes)
{
    if (stringValue) {
        const QString trimmed = stringValue->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (rawBytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(rawBytes);
    if (decoder.hasError())
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = decoded.size();
    auto strip = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (begin < end && strip(decoded.at(begin)))
        ++begin;
    while (end > begin && strip(decoded.at(end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    return decoded.mid(begin, end - begin);
}

std::optional<QString> FinderFolderResolver::folderURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString path = text->trimmed();
    if (path.isEmpty())
        return std::nullopt;
    if (path.startsWith(QLatin1String("file:"))) {
        const QUrl url(path, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            path = url.toLocalFile();
    }
    while (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return path;
    return std::nullopt;
}
