#pragma once
// A parsed JSON document, read-only and compact: one flat table of nodes whose strings
// point into the source bytes. Reading the stored records through it is several times
// faster than through QJsonDocument, which matters because an application profile's
// file is read and decoded on every wake gesture.
#include "model/JsonDecodeError.h"
#include "model/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <memory>
#include <vector>

class JsonTree;

class JsonNode
{
public:
    enum class Type : quint8 { undefined, null, boolean, number, string, array, object };

    JsonNode() = default;

    inline Type type() const;
    bool isUndefined() const { return type() == Type::undefined; }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isDouble() const { return type() == Type::number; }
    bool isString() const { return type() == Type::string; }
    bool isArray() const { return type() == Type::array; }
    bool isObject() const { return type() == Type::object; }

    bool toBool() const;
    double toDouble() const;
    QString toString() const;
    // The UTF-8 bytes of a string node (valid while the tree lives). A lone surrogate
    // written as a \u escape appears as its three-byte form; toString() gives it back
    // as the single UTF-16 unit that QJsonDocument would read.
    QByteArrayView utf8() const;
    // Compares a string node with Latin-1 text without converting it.
    bool stringEquals(QLatin1String text) const;

    // Arrays and objects: number of elements (members).
    qsizetype size() const;
    // Arrays: element i (undefined out of range).
    JsonNode at(qsizetype i) const;
    // Objects: the key and the value of member i, in document order.
    QByteArrayView keyAt(qsizetype i) const;
    QString keyStringAt(qsizetype i) const;
    JsonNode valueAt(qsizetype i) const;
    // Objects: the value of the last member with that key, or undefined.
    JsonNode value(QLatin1String key) const;

private:
    friend class JsonTree;
    JsonNode(const JsonTree *tree, qint32 index) : m_tree(tree), m_index(index) {}
    const JsonTree *m_tree = nullptr;
    qint32 m_index = -1;
};

class JsonTree
{
    friend class JsonNode;
public:
    // Strict JSON (RFC 8259): an object or an array at the top, valid UTF-8, nesting
    // no deeper than 512 levels, nothing but white space after the document. A UTF-8
    // byte order mark before the document is skipped, as QJsonDocument does.
    static Result<std::shared_ptr<const JsonTree>, JsonDecodeError> parse(const QByteArray &bytes);
    // The same tree for a value already held as QJsonValue.
    static Result<std::shared_ptr<const JsonTree>, JsonDecodeError> fromValue(const QJsonValue &value);

    JsonNode root() const { return JsonNode(this, m_nodes.empty() ? -1 : 0); }

    // The value of one ASCII hex digit (either case); -1 for any other character.
    static int hexDigitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

private:
    friend class JsonNode;
    friend class JsonParser;
    struct Node
    {
        JsonNode::Type type;
        bool escaped = false;    // string text lives in m_unescaped
        bool surrogates = false; // the text holds lone surrogates from \u escapes
        qint32 count = 0;     // containers: number of children
        qint32 first = 0;     // containers: index into m_children; strings: offset
        qint32 length = 0;    // strings: byte length; booleans: 0/1; numbers: index into m_numbers
    };
    // Object children are stored as (key node, value node) pairs.
    const char *textOf(const Node &n) const;

    QByteArray m_source;
    std::string m_unescaped;
    std::vector<Node> m_nodes;
    std::vector<double> m_numbers;
    std::vector<qint32> m_children;
};

inline JsonNode::Type JsonNode::type() const
{
    if (!m_tree || m_index < 0)
        return Type::undefined;
    return m_tree->m_nodes[static_cast<size_t>(m_index)].type;
}
