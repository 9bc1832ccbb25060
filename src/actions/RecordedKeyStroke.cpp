/*
 * Converts recorded key strokes to a compact JSON array and back. Decoding is all or nothing: one
 * malformed entry rejects the whole list, so a caller never receives part of a recording. An empty
 * array is valid and gives an empty list, which differs from the nullopt of a failure.
 */
#include "actions/RecordedKeyStroke.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

QByteArray RecordedKeyStroke::encodeList(const QList<RecordedKeyStroke> &strokes)
{
    // Written by hand so the keys keep their documented order and no blanks appear.
    QByteArray out = "[";
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const RecordedKeyStroke &s = strokes[i];
        if (i > 0)
            out += ',';
        // A key press with code 36, no flags and a 12 ms delay becomes
        // {"keyCode":36,"keyDown":true,"flags":0,"delayMs":12}.
        out += "{\"keyCode\":" + QByteArray::number(s.keyCode)
               + ",\"keyDown\":" + (s.keyDown ? QByteArray("true") : QByteArray("false"))
               + ",\"flags\":" + QByteArray::number(s.flags)
               + ",\"delayMs\":" + QByteArray::number(s.delayMs) + '}';
    }
    out += ']';
    return out;
}

namespace {

// An unsigned whole number no larger than max, or nothing.
std::optional<quint64> readUnsigned(const QJsonValue &value, quint64 max)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers that fit 64-bit signed keep their exact value; larger ones arrive as a
    // double.
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < 0 || std::floor(d) != d)
        return std::nullopt;
    quint64 n;
    // The limit lies just below 2^63, about 9.223e18, so whatever passes fits a qint64 and can be
    // read exactly. Larger values are converted from the double.
    if (d < 9.2e18) {
        const qint64 exact = value.toInteger(-1);
        if (exact < 0)
            return std::nullopt;
        n = quint64(exact);
    } else {
        // This is 2^64; converting a double that large to quint64 would be undefined behaviour.
        if (d >= 18446744073709551616.0)
            return std::nullopt;
        n = quint64(d);
    }
    if (n > max)
        return std::nullopt;
    return n;
}

} // namespace

std::optional<QList<RecordedKeyStroke>> RecordedKeyStroke::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<RecordedKeyStroke> strokes;
    const QJsonArray array = doc.array();
    strokes.reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject obj = entry.toObject();
        // The bound makes the narrowing cast below lossless: 65535 is accepted, 65536 rejects the
        // list.
        const auto keyCode = readUnsigned(obj.value(QLatin1String("keyCode")), 0xFFFF);
        const QJsonValue keyDown = obj.value(QLatin1String("keyDown"));
        const auto flags = readUnsigned(obj.value(QLatin1String("flags")),
                                        std::numeric_limits<quint64>::max());
        if (!keyCode || !keyDown.isBool() || !flags)
            return std::nullopt;
        RecordedKeyStroke stroke;
        stroke.keyCode = quint16(*keyCode);
        stroke.keyDown = keyDown.toBool();
        stroke.flags = *flags;
        const QJsonValue delay = obj.value(QLatin1String("delayMs"));
        // The delay is optional: missing or null keeps the member's default, while a wrong type, a
        // fraction or a negative number rejects the list.
        if (!delay.isUndefined() && !delay.isNull()) {
            const auto ms = readUnsigned(delay, 0xFFFFFFFFu);
            if (!ms)
                return std::nullopt;
            stroke.delayMs = quint32(*ms);
        }
        strokes.append(stroke);
    }
    return strokes;
}
