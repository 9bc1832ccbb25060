#pragma once
// Why a stored JSON document could not be read as the expected record.
#include <QString>

class JsonDecodeError
{
public:
    enum class Kind {
        invalidJSON,  // the bytes are not a JSON document at all
        missingKey,   // a required key is absent (or null where null is not allowed)
        wrongType,    // the value under a key has another JSON type
        invalidValue, // the type fits but the value does not (unknown raw value, bad UUID)
    };

    JsonDecodeError() = default;
    JsonDecodeError(Kind kind, QString path, QString detail = {});

    static JsonDecodeError invalidJSON(const QString &detail);
    static JsonDecodeError missingKey(const QString &key);
    static JsonDecodeError wrongType(const QString &key, const QString &expected);
    static JsonDecodeError invalidValue(const QString &key, const QString &value);

    Kind kind() const { return m_kind; }
    // Where in the document: "actions[3].type". Empty for the document itself.
    QString path() const { return m_path; }
    QString detail() const { return m_detail; }

    // The same error seen from the enclosing record: "type" inside "actions[3]".
    JsonDecodeError inside(const QString &component) const;
    JsonDecodeError atIndex(qsizetype index) const;

    QString description() const;

    bool operator==(const JsonDecodeError &) const = default;

private:
    Kind m_kind = Kind::invalidJSON;
    QString m_path;
    QString m_detail;
};
