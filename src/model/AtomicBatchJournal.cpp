#include "model/AtomicBatchJournal.h"

#include "model/JsonFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

QJsonValue identityToJson(const std::optional<AtomicBatchJournal::FileIdentity> &id)
{
    if (!id)
        return QJsonValue::Null;
    // As text: inode numbers may exceed what a JSON number holds exactly.
    return QString::number(id->device) + QLatin1Char(':') + QString::number(id->inode);
}

bool identityFromJson(const QJsonValue &value, std::optional<AtomicBatchJournal::FileIdentity> &out)
{
    if (value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    const QStringList parts = value.toString().split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool okDevice = false, okInode = false;
    AtomicBatchJournal::FileIdentity id{parts[0].toULongLong(&okDevice), parts[1].toULongLong(&okInode)};
    if (!okDevice || !okInode)
        return false;
    out = id;
    return true;
}

// A path inside the journal's folder: relative, no "..", no empty or "." component.
bool isInsideFolder(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

const QRegularExpression &parkedPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.[^/]+\\.backup\\.batch-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

} // namespace

std::optional<AtomicBatchJournal::FileIdentity> AtomicBatchJournal::FileIdentity::of(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

QString AtomicBatchJournal::pendingName()
{
    return QStringLiteral(".kestavon-batch.journal");
}

QString AtomicBatchJournal::doneName()
{
    return QStringLiteral(".kestavon-batch.done");
}

QString AtomicBatchJournal::quitName()
{
    return QStringLiteral(".kestavon-batch.quit");
}

QByteArray AtomicBatchJournal::fingerprint(const QByteArray &journalBytes)
{
    return QCryptographicHash::hash(journalBytes, QCryptographicHash::Sha256).toHex();
}

QString AtomicBatchJournal::parkedName(const QString &backupFileName)
{
    return QLatin1Char('.') + backupFileName + QStringLiteral(".batch-") + JsonFields::uuidText(QUuid::createUuid());
}

bool AtomicBatchJournal::isKeptName(const QString &keptName, const QString &fileName)
{
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,8}$"));
    const QString prefix = fileName + QStringLiteral(".backup-");
    return !fileName.isEmpty() && keptName.startsWith(prefix) && number.match(keptName.mid(prefix.size())).hasMatch();
}

QByteArray AtomicBatchJournal::encoded() const
{
    QJsonArray list;
    for (const Entry &e : entries) {
        QJsonObject o;
        o.insert(QLatin1String("path"), e.path);
        o.insert(QLatin1String("file"), identityToJson(e.file));
        o.insert(QLatin1String("backup"), identityToJson(e.backup));
        o.insert(QLatin1String("parkedBackup"), e.parkedBackup);
        if (e.removes)
            o.insert(QLatin1String("removes"), true);
        if (!e.keptAs.isEmpty())
            o.insert(QLatin1String("keptAs"), e.keptAs);
        list.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("entries"), list);
    if (folder)
        root.insert(QLatin1String("folder"), identityToJson(folder));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<AtomicBatchJournal> AtomicBatchJournal::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(QLatin1String("entries"));
    if (!list.isArray())
        return std::nullopt;
    AtomicBatchJournal journal;
    // Absent in older journals.
    const QJsonValue folder = document.object().value(QLatin1String("folder"));
    if (!folder.isUndefined() && (!identityFromJson(folder, journal.folder) || !journal.folder))
        return std::nullopt;
    for (const QJsonValue &value : list.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject o = value.toObject();
        Entry e;
        const QJsonValue path = o.value(QLatin1String("path"));
        const QJsonValue parked = o.value(QLatin1String("parkedBackup"));
        if (!path.isString() || !parked.isString())
            return std::nullopt;
        e.path = path.toString();
        e.parkedBackup = parked.toString();
        if (!isInsideFolder(e.path) || !parkedPattern().match(e.parkedBackup).hasMatch())
            return std::nullopt;
        if (!identityFromJson(o.value(QLatin1String("file")), e.file)
            || !identityFromJson(o.value(QLatin1String("backup")), e.backup))
            return std::nullopt;
        // Absent in the journals of batches that only write.
        const QJsonValue removes = o.value(QLatin1String("removes"));
        if (!removes.isUndefined() && !removes.isBool())
            return std::nullopt;
        e.removes = removes.toBool(false);
        const QJsonValue kept = o.value(QLatin1String("keptAs"));
        if (!kept.isUndefined()) {
            if (!kept.isString() || !e.removes
                || !isKeptName(kept.toString(), e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1)))
                return std::nullopt;
            e.keptAs = kept.toString();
        }
        journal.entries.append(e);
    }
    return journal;
}
