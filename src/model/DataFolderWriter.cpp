/*
 * Runs each write and removal through refusal checks, then keeps aside bytes that would otherwise
 * be lost, and only then changes the file. Three records keyed by path link one call to the next:
 * files a load could not use, the last stamp seen, and the stamp of the backup copy that the last
 * write left. Stamps are compared for equality alone, so an older file counts as changed just as a
 * newer one does. A path must be noted after its load, because one without a stamp is replaced
 * with no check for foreign changes.
 */
#include "model/DataFolderWriter.h"

#include "model/TextBounds.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

DataFolderWriter::DataFolderWriter(Environment environment) : m_env(std::move(environment))
{
}

QString DataFolderWriter::writeFailureText(const QString &path, const QString &description)
{
    return QStringLiteral("保存 ") + QFileInfo(path).fileName() + QStringLiteral(" 失败：") + description;
}

QString DataFolderWriter::tooLargeReason(qint64 maximumBytes)
{
    return QStringLiteral("内容超过 %1的大小上限，写入后将无法载入").arg(TextBounds::byteBoundText(maximumBytes));
}

QString DataFolderWriter::tooLargeText(const QString &path, qint64 maximumBytes)
{
    return writeFailureText(path, tooLargeReason(maximumBytes))
           + QStringLiteral("。文件保持原样，请缩短其中较长的文字。");
}

QString DataFolderWriter::fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths) {
        // Names are compared without their folders, so a/x.json and b/x.json give a single x.json.
        if (const QString name = QFileInfo(path).fileName(); !names.contains(name))
            names.append(name);
    }
    return names.join(QStringLiteral("、"));
}

QString DataFolderWriter::keptAsideText(const QString &path, const QStringList &kept, bool removal)
{
    return (removal ? QStringLiteral("删除 ") : QStringLiteral("写入 ")) + QFileInfo(path).fileName()
           + QStringLiteral(" 前，已将无法载入的原有内容保留为：") + fileNames(kept) + QStringLiteral("。");
}

QString DataFolderWriter::changedKeptAsideText(const QString &path, const ChangedCopy &copy, bool removal)
{
    // Where the copy is, and how many copies of the file are kept (and what went).
    const QFileInfo info(path);
    QString text = (removal ? QStringLiteral("删除 ") : QStringLiteral("写入 ")) + info.fileName()
                   + QStringLiteral(" 前，发现它已被其他程序改动，已将改动后的内容保留为：") + QFileInfo(copy.kept).fileName()
                   + QStringLiteral("。这样的副本每个文件只保留最近的 %1 份；").arg(AtomicFileStore::keptCopies)
                   + info.fileName() + QStringLiteral(" 现有 %1 份，在 ").arg(copy.copies) + info.path()
                   + QStringLiteral(" 中");
    if (copy.removed > 0)
        text += QStringLiteral("，更早的 %1 份已删除").arg(copy.removed);
    return text + QStringLiteral("。");
}

QString DataFolderWriter::failureAfterKeeping(const QString &text, const ChangedCopy &copy)
{
    // A null name, the default of ChangedCopy, means that nothing was kept, and the text passes
    // through unchanged.
    if (copy.kept.isNull())
        return text;
    return text + QStringLiteral("（它已被其他程序改动，改动后的内容保留为：") + QFileInfo(copy.kept).fileName()
           + QStringLiteral("）");
}

std::optional<DataFolderWriter::DiskStamp> DataFolderWriter::stampOf(const QString &path)
{
    struct stat st;
    // lstat stamps a link itself rather than its target, so a file swapped for a link shows as
    // changed. Any lstat error, not just a missing file, gives no stamp.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return DiskStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                     qint64(st.st_mtim.tv_nsec)};
}

void DataFolderWriter::noteOnDisk(const QString &path) const
{
    // An absent file is stored as an empty stamp, which differs from having no entry: a file that
    // appears there later then counts as changed.
    m_seen.insert(path, stampOf(path));
}

bool DataFolderWriter::changedBehind(const QString &path) const
{
    const auto seen = m_seen.constFind(path);
    if (seen == m_seen.constEnd())
        return false; // never read nor written here: nothing to compare with
    const auto now = stampOf(path);
    // With no stamp seen and a file there now, this is true; with a stamp seen and the file gone,
    // it is false, as no bytes are left to keep.
    return now && now != *seen;
}

std::optional<FileError> DataFolderWriter::keepChangedBytes(const QString &path, ChangedCopy &copy)
{
    if (!changedBehind(path))
        return std::nullopt;
    auto name = m_env.files->keepChangedAside(path);
    if (!name.ok())
        return name.error();
    // The callers read a non-null name here as the sign that a copy was made, so it is set only
    // after the keeping succeeded.
    copy.kept = name.value();
    // Its bytes are safe: a write that fails now keeps no second copy next time.
    noteOnDisk(path);
    // The newest copies stay, the one just kept always; each older one was named by the
    // message of the save that kept it.
    QStringList copies = m_env.files->changedCopies(path);
    // Moving the new copy to the front protects it from removal wherever the listing had put it,
    // and counts it if the listing lacked it. With 4 names and 1 removed, copies becomes 3.
    copies.removeAll(copy.kept);
    copies.prepend(copy.kept);
    copy.removed = m_env.files->removeAllButNewest(copies);
    copy.copies = copies.size() - copy.removed;
    return std::nullopt;
}

void DataFolderWriter::report(const QString &message) const
{
    if (m_env.report)
        m_env.report(message);
}

QString DataFolderWriter::refusal(const QString &path) const
{
    // Only a null string lets the write go on; an empty but non-null reason still refuses.
    const QString why = m_env.refusal ? m_env.refusal() : QString();
    return why.isNull() ? QString() : writeFailureText(path, why) + QStringLiteral("。");
}

QString DataFolderWriter::refusal(const QByteArray &data, const QString &path) const
{
    if (const QString refused = refusal(path); !refused.isNull())
        return refused;
    // Checked before anything changes on disk (keeping a damaged file aside included).
    const qint64 maximum = m_env.files->maximumFileBytes();
    // A file of exactly the maximum size is still accepted.
    return data.size() > maximum ? tooLargeText(path, maximum) : QString();
}

std::optional<FileError> DataFolderWriter::keepDamagedBytes(const QString &path, QStringList &kept)
{
    if (!m_damagedFiles.contains(path))
        return std::nullopt;
    auto names = m_env.files->keepAside(path);
    if (!names.ok())
        return names.error();
    kept = names.value();
    // The mark goes only once the bytes are kept. After a failure it stays, so the next write
    // tries again instead of replacing them.
    m_damagedFiles.remove(path);
    return std::nullopt;
}

QString DataFolderWriter::write(const QByteArray &data, const QString &path)
{
    if (const QString refused = refusal(data, path); !refused.isNull()) {
        report(refused);
        return refused;
    }
    if (const QString refused = m_env.lockRefusal ? m_env.lockRefusal() : QString(); !refused.isNull())
        return refused;
    QStringList kept;
    ChangedCopy changed;
    std::optional<FileError> failure = keepDamagedBytes(path, kept);
    // Skipped once the damaged file was kept, so the same content is not kept twice. When that
    // step kept nothing, the check for foreign changes still runs.
    if (!failure && kept.isEmpty())
        failure = keepChangedBytes(path, changed);
    if (!failure && !changed.kept.isNull())
        report(changedKeptAsideText(path, changed));
    // A failure to keep the old bytes skips the write and is reported below like a failed write.
    if (!failure)
        failure = m_env.files->write(data, path);
    if (failure) {
        const QString text = failureAfterKeeping(writeFailureText(path, failure->description()), changed);
        report(text);
        if (m_env.failed)
            m_env.failed();
        return text;
    }
    // Without a new stamp here, the next write would take these bytes for another program's change
    // and keep them aside.
    noteOnDisk(path);
    // The backup's stamp is replaced or dropped after each successful write, so backupIsOwn never
    // compares against an earlier write's backup.
    if (const auto backup = stampOf(AtomicFileStore::backupPath(path)))
        m_ownBackups.insert(path, *backup);
    else
        m_ownBackups.remove(path);
    if (!kept.isEmpty())
        report(keptAsideText(path, kept));
    return QString();
}

bool DataFolderWriter::backupIsOwn(const QString &path) const
{
    const auto own = m_ownBackups.constFind(path);
    // A missing backup copy has no stamp and so never equals the recorded one.
    return own != m_ownBackups.constEnd() && !changedBehind(path)
           && stampOf(AtomicFileStore::backupPath(path)) == *own;
}

void DataFolderWriter::remove(const QString &path)
{
    if (!refusal(path).isNull())
        return;
    if (m_env.lockRefusal && !m_env.lockRefusal().isNull())
        return;
    QStringList kept;
    ChangedCopy changed;
    // Either call returning an error ends the removal with the file still in place; the second
    // runs only when the first kept nothing.
    if (keepDamagedBytes(path, kept) || (kept.isEmpty() && keepChangedBytes(path, changed)))
        return;
    if (!changed.kept.isNull())
        report(changedKeptAsideText(path, changed, true));
    static_cast<void>(m_env.files->removeFile(path));
    // Looked up again whether or not the removal worked: normally this records absence, so a file
    // another program creates here later is kept aside before a write replaces it.
    noteOnDisk(path);
    if (!kept.isEmpty())
        report(keptAsideText(path, kept, true));
}
