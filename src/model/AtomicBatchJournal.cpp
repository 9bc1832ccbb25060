/*
 * Writes a batch journal as compact JSON and reads it back, and makes and checks the names a batch
 * gives its files. Encoding leaves out optional fields that are empty, and decoding takes their
 * absence as the default. Decoding is all or nothing: a single entry that breaks a rule rejects
 * the whole journal, so a caller never gets part of a batch. The name makers and the patterns here
 * describe the same forms and have to change together, or decode refuses what encoded wrote.
 */
#include "model/AtomicBatchJournal.h"

#include "model/JsonFields.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>
#include <utility>

#include <sys/stat.h>

namespace {

// No identity becomes an explicit null, not a missing key, because identityFromJson refuses a
// missing one. Device 7 and inode 42 give "7:42".
QJsonValue identityToJson(const std::optional<AtomicBatchJournal::FileIdentity> &id)
{
    if (!id)
        return QJsonValue::Null;
    // As text: inode numbers may exceed what a JSON number holds exactly.
    return QString::number(id->device) + QLatin1Char(':') + QString::number(id->inode);
}

// A missing key arrives as undefined, which is neither null nor a string, and fails. "7:42" is
// taken; "7:" fails on its empty number and "7:4:2" on its three parts. On failure `out` is left
// as it was.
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
    // split keeps empty parts, so "a//b" and "a/" are refused here too.
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

const QRegularExpression &parkedPattern()
{
    // Must accept what parkedName builds, so it relies on uuidText giving upper-case hex without
    // braces. A slash is not allowed in the name part, which keeps the parked copy in the folder
    // of the entry's file.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.[^/]+\\.backup\\.batch-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern;
}

const QRegularExpression &hashPattern()
{
    // SHA-256 has 32 bytes, so toHex in contentHash gives 64 digits, in lower case.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern;
}

// ".<name>.tmp-<UUID>" for the file name `fileName`.
bool isTemporaryOf(const QString &temporary, const QString &fileName)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // The file name is compared as plain text and only the rest by pattern, since a name may hold
    // characters such as "." that mean something else in a regular expression.
    const QString prefix = QLatin1Char('.') + fileName + QStringLiteral(".tmp-");
    return temporary.startsWith(prefix) && uuid.match(temporary.mid(prefix.size())).hasMatch();
}

// An optional text field of an entry: absent, or a string the check takes.
bool optionalText(const QJsonObject &o, const char *key, QString &out, const std::function<bool(const QString &)> &valid)
{
    const QJsonValue value = o.value(QLatin1String(key));
    // `out` is not touched for an absent key, so the caller's empty default stands. A null is not
    // absent: it fails the string check below.
    if (value.isUndefined())
        return true;
    if (!value.isString() || !valid(value.toString()))
        return false;
    out = value.toString();
    return true;
}

bool optionalHash(const QJsonObject &o, const char *key, QByteArray &out)
{
    QString text;
    if (!optionalText(o, key, text, [](const QString &t) { return hashPattern().match(t).hasMatch(); }))
        return false;
    // For an absent key the text is still empty, and so is the hash, which stands for no recorded
    // content.
    out = text.toLatin1();
    return true;
}

} // namespace

std::optional<AtomicBatchJournal::FileIdentity> AtomicBatchJournal::FileIdentity::of(const QString &path)
{
    struct stat st;
    // Any failure of lstat gives no identity, not only a missing file, so a folder that may not be
    // searched looks the same as absence.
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

// Taken over the raw bytes, so it has to be computed from the journal exactly as stored: a
// difference in spacing alone gives another fingerprint.
QByteArray AtomicBatchJournal::fingerprint(const QByteArray &journalBytes)
{
    return contentHash(journalBytes);
}

QByteArray AtomicBatchJournal::contentHash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Each call draws a new UUID, so the caller has to keep the result: a second call for the same
// file gives a different name.
QString AtomicBatchJournal::temporaryName(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QStringLiteral(".tmp-") + JsonFields::uuidText(QUuid::createUuid());
}

QString AtomicBatchJournal::parkedName(const QString &backupFileName)
{
    return QLatin1Char('.') + backupFileName + QStringLiteral(".batch-") + JsonFields::uuidText(QUuid::createUuid());
}

bool AtomicBatchJournal::isKeptName(const QString &keptName, const QString &fileName)
{
    // Numbers run from 1 to 999999999 without leading zeros. For "a.json", "a.json.backup-1" is
    // taken, while "a.json.backup-0" and "a.json.backup-01" are not.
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
        // An empty name must be left out, not written as "": decode would check it with
        // isKeptName, which refuses it.
        if (!e.keptAs.isEmpty())
            o.insert(QLatin1String("keptAs"), e.keptAs);
        if (!e.backupKeptAs.isEmpty())
            o.insert(QLatin1String("backupKeptAs"), e.backupKeptAs);
        const std::pair<const char *, const QByteArray *> hashes[] = {
            {"fileHash", &e.fileHash}, {"backupHash", &e.backupHash}, {"newHash", &e.newHash}};
        for (const auto &[key, hash] : hashes) {
            // The same holds for a hash, since the pattern wants 64 digits.
            if (!hash->isEmpty())
                o.insert(QLatin1String(key), QString::fromLatin1(*hash));
        }
        if (!e.temporary.isEmpty())
            o.insert(QLatin1String("temporary"), e.temporary);
        list.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("entries"), list);
    root.insert(QLatin1String("version"), version);
    // QJsonObject keeps its keys sorted, so equal journals encode to equal bytes whatever the
    // order of the inserts above.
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
    // Another form than ours (an earlier one without contents, a later one) is not one we
    // can follow.
    const QJsonValue version = document.object().value(QLatin1String("version"));
    // toInt gives 0 for a number that is not whole, so 2.5 is refused as well; a missing version
    // is undefined and fails isDouble.
    if (!version.isDouble() || version.toInt() != AtomicBatchJournal::version)
        return std::nullopt;
    AtomicBatchJournal journal;
    // An empty array is accepted and gives a journal without entries.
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
        // Checked before the entry is accepted, because both texts are later joined to a folder to
        // name files that get renamed or removed.
        if (!isInsideFolder(e.path) || !parkedPattern().match(e.parkedBackup).hasMatch())
            return std::nullopt;
        if (!identityFromJson(o.value(QLatin1String("file")), e.file)
            || !identityFromJson(o.value(QLatin1String("backup")), e.backup))
            return std::nullopt;
        // Absent in the journals of batches that only write.
        const QJsonValue removes = o.value(QLatin1String("removes"));
        if (!removes.isUndefined() && !removes.isBool())
            return std::nullopt;
        // The default serves only an absent key, as other types have been turned away above.
        e.removes = removes.toBool(false);
        // "profiles/a.json" gives "a.json". Without a slash lastIndexOf returns -1, so mid starts
        // at 0 and keeps the whole path. The checks below tie the kept and temporary names to this
        // file name.
        const QString fileName = e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1);
        const auto keptName = [&fileName](const QString &name) { return isKeptName(name, fileName); };
        // A kept name for the file itself makes sense only when the batch takes the file away, so
        // one on a written file rejects the journal.
        if (!optionalText(o, "keptAs", e.keptAs, keptName) || (!e.keptAs.isEmpty() && !e.removes))
            return std::nullopt;
        // An earlier backup copy that stays belongs to a file that is written, and that had one.
        if (!optionalText(o, "backupKeptAs", e.backupKeptAs, keptName)
            || !optionalText(o, "temporary", e.temporary,
                             [&fileName](const QString &t) { return isTemporaryOf(t, fileName); })
            || !optionalHash(o, "fileHash", e.fileHash) || !optionalHash(o, "backupHash", e.backupHash)
            || !optionalHash(o, "newHash", e.newHash))
            return std::nullopt;
        if (!e.backupKeptAs.isEmpty() && (e.removes || !e.backup || !e.file))
            return std::nullopt;
        // A file taken away that has a backup copy always has its own kept name: that copy
        // is never moved.
        if (e.removes && e.file && e.backup && e.keptAs.isEmpty())
            return std::nullopt;
        journal.entries.append(e);
    }
    return journal;
}
