/*
 * Converts drag payloads to text and back, and carries them in mime data. A factory for each kind
 * sets the fields that kind uses; text() writes them behind a prefix, or as a bare UUID for an
 * action, and parse() rebuilds the payload through the same factories. toMimeData() stores the
 * text twice, once plainly and once behind a mark of this process. fromMimeData() demands a
 * matching mark when isWheelSlot() holds, and takes other payloads on their text alone.
 */
#include "settings/DragPayload.h"

#include "model/JsonFields.h"

#include <QMimeData>
#include <QStringDecoder>

#include <limits>

namespace {

const QString kMonitorPrefix = QStringLiteral("monitor:");
const QString kMacShortcutPrefix = QStringLiteral("macshortcut:");
const QString kSlotPrefix = QStringLiteral("slot:");
const QString kFolderSlotPrefix = QStringLiteral("folderslot:");
const QString kLibraryPrefix = QStringLiteral("library:");

// A secret of this process: a foreign drag cannot carry it, so it cannot pass as ours.
const QByteArray &processMark()
{
    // Created on first use and kept until the process ends. It consists of hex digits and hyphens,
    // so the first newline in the private format is where the mark stops.
    static const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return mark;
}

// Standard Base64 with padding; any other character (a blank, a line break, the URL-safe
// alphabet) makes it unreadable.
std::optional<QByteArray> strictBase64(QStringView text)
{
    // Empty text passes this test and decodes to no bytes, so an empty shortcut name can be read
    // back.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    if (text.endsWith(u"=="))
        padding = 2;
    else if (text.endsWith(u'='))
        padding = 1;
    // Only the one or two closing '=' are exempt, so an '=' further forward is refused. For "YWI="
    // the loop checks "YWI", and the result is "ab".
    for (qsizetype i = 0; i < text.size() - padding; ++i) {
        const QChar c = text.at(i);
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
                        || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (!ok)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end count as an error, instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on the conversion to QString, so hasError() has to be asked after this
    // line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

DragPayload DragPayload::action(const QUuid &actionID)
{
    DragPayload p;
    p.m_kind = Kind::action;
    p.m_id = actionID;
    return p;
}

DragPayload DragPayload::monitor(MonitorMetric metric)
{
    DragPayload p;
    p.m_kind = Kind::monitor;
    p.m_metric = metric;
    return p;
}

DragPayload DragPayload::macShortcut(const QString &shortcutName)
{
    DragPayload p;
    p.m_kind = Kind::macShortcut;
    p.m_name = shortcutName;
    return p;
}

DragPayload DragPayload::slot(qint64 index)
{
    DragPayload p;
    p.m_kind = Kind::slot;
    p.m_index = index;
    return p;
}

DragPayload DragPayload::folderSlot(const QUuid &folderID, qint64 index)
{
    DragPayload p;
    p.m_kind = Kind::folderSlot;
    p.m_id = folderID;
    p.m_index = index;
    return p;
}

DragPayload DragPayload::libraryPosition(qint64 index)
{
    DragPayload p;
    p.m_kind = Kind::libraryPosition;
    p.m_index = index;
    return p;
}

// Takes an optional sign and then ASCII digits up to the end. Empty text, a lone sign, a blank or
// a value outside the qint64 range gives nothing; leading zeros are accepted.
std::optional<qint64> DragPayload::parseIndex(QStringView text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    if (pos == text.size())
        return std::nullopt;
    // The negative range reaches one further than the positive one, so 9223372036854775808 is
    // accepted only behind a minus. The magnitude is collected unsigned to have room for it.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, so the magnitude cannot pass the limit. With the positive
        // limit and 922337203685477580 read so far, a digit 7 still fits, while for 8 the division
        // gives 922337203685477579 and the text is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The minimum is returned directly, since no positive qint64 exists that could be negated to
    // get it.
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(magnitude);
    return qint64(magnitude);
}

// No prefix is the beginning of another, so at most one branch matches. Once a prefix matches, an
// unreadable rest gives nothing and the later branches are not tried.
std::optional<DragPayload> DragPayload::parse(const QString &text)
{
    if (text.startsWith(kFolderSlotPrefix)) {
        // The folder's UUID, ":", the slot index. Leading colons are skipped; the UUID
        // ends at the first colon after it and the index is everything after that colon.
        // The index is not range-checked here: the editing operations ignore one that does
        // not fit.
        QStringView rest = QStringView(text).mid(kFolderSlotPrefix.size());
        while (rest.startsWith(u':'))
            rest = rest.mid(1);
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const auto id = JsonFields::parseUUID(rest.left(colon));
        const auto index = parseIndex(rest.mid(colon + 1));
        if (!id || !index)
            return std::nullopt;
        return folderSlot(*id, *index);
    }
    if (text.startsWith(kSlotPrefix)) {
        const auto index = parseIndex(QStringView(text).mid(kSlotPrefix.size()));
        if (!index)
            return std::nullopt;
        return slot(*index);
    }
    if (text.startsWith(kMonitorPrefix)) {
        const auto metric = MonitorMetric::fromRawValue(QStringView(text).mid(kMonitorPrefix.size()));
        if (!metric)
            return std::nullopt;
        return monitor(*metric);
    }
    if (text.startsWith(kMacShortcutPrefix)) {
        const auto bytes = strictBase64(QStringView(text).mid(kMacShortcutPrefix.size()));
        if (!bytes)
            return std::nullopt;
        const auto name = strictUtf8(*bytes);
        if (!name)
            return std::nullopt;
        return macShortcut(*name);
    }
    if (text.startsWith(kLibraryPrefix)) {
        const auto index = parseIndex(QStringView(text).mid(kLibraryPrefix.size()));
        if (!index)
            return std::nullopt;
        return libraryPosition(*index);
    }
    if (const auto id = JsonFields::parseUUID(QStringView(text)))
        return action(*id);
    return std::nullopt;
}

QString DragPayload::text() const
{
    switch (m_kind) {
    case Kind::action:
        return JsonFields::uuidText(m_id);
    case Kind::monitor:
        return kMonitorPrefix + m_metric.rawValue();
    case Kind::macShortcut:
        // Base64 over UTF-8 keeps a name with any characters in plain ASCII: "ab" becomes
        // "macshortcut:YWI=".
        return kMacShortcutPrefix + QString::fromLatin1(m_name.toUtf8().toBase64());
    case Kind::slot:
        return kSlotPrefix + QString::number(m_index);
    case Kind::folderSlot:
        // The UUID has to come before the index, because parse() splits at the first colon after
        // the prefix.
        return kFolderSlotPrefix + JsonFields::uuidText(m_id) + u':' + QString::number(m_index);
    case Kind::libraryPosition:
        return kLibraryPrefix + QString::number(m_index);
    }
    return {};
}

QString DragPayload::privateMimeType()
{
    return QStringLiteral("application/x-kestavon-drag-payload");
}

// The result has no parent, so the caller takes ownership. Both formats must hold the same text,
// as isFromThisProcess() compares them.
QMimeData *DragPayload::toMimeData(const DragPayload &payload)
{
    auto *data = new QMimeData;
    const QString text = payload.text();
    data->setText(text);
    data->setData(privateMimeType(), processMark() + '\n' + text.toUtf8());
    return data;
}

bool DragPayload::hasText(const QMimeData *data)
{
    return data && data->hasText();
}

namespace {

// The text this process's mark on the data was made for; nothing without such a mark.
std::optional<QByteArray> markedText(const QMimeData *data)
{
    if (!data || !data->hasFormat(DragPayload::privateMimeType()))
        return std::nullopt;
    const QByteArray mark = data->data(DragPayload::privateMimeType());
    const qsizetype newline = mark.indexOf('\n');
    if (newline < 0 || mark.left(newline) != processMark())
        return std::nullopt;
    return mark.mid(newline + 1);
}

} // namespace

bool DragPayload::isFromThisProcess(const QMimeData *data)
{
    // The mark names the text it was made for: a text swapped in later is not ours.
    const std::optional<QByteArray> marked = markedText(data);
    // Null data yields no mark, and the && then keeps data->text() from being called on it.
    return marked && *marked == data->text().toUtf8();
}

// For a caller that has already read the text: the mark is compared with that very string, and the
// data's text is not read again.
bool DragPayload::isFromThisProcess(const QMimeData *data, const QString &text)
{
    const std::optional<QByteArray> marked = markedText(data);
    return marked && *marked == text.toUtf8();
}

std::optional<DragPayload> DragPayload::fromMimeData(const QMimeData *data)
{
    if (!hasText(data))
        return std::nullopt;
    auto payload = parse(data->text());
    if (!payload)
        return std::nullopt;
    // The mark is checked after parsing, because the parsed kind decides whether it is needed.
    if (payload->isWheelSlot() && !isFromThisProcess(data))
        return std::nullopt;
    return payload;
}
