/*
 * Turns JSON bytes into a flat tree in one pass of recursive descent and answers lookups on it.
 * JsonTree::parse() gives the source to a tree, then JsonParser walks it and fills the tree's
 * node, child, number and unescaped-text tables; the tree is handed out as const once the whole
 * document has been accepted. A JsonNode is only a tree pointer and an index, so it must not
 * outlive the shared pointer that owns the tree. Strings without escapes stay in the source bytes,
 * while the others are decoded into a side buffer, and textOf() picks between the two.
 */
#include "model/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <charconv>
#include <cstring>

namespace {
// Bounds the recursion of parseValue() and parseContainer(), and so the call stack. The outermost
// container has depth 0, so 512 nested containers pass and the 513th is refused.
constexpr int kMaxDepth = 512;

// Bytes that need no attention inside a string: printable ASCII but '"' and '\\'.
struct PlainTable
{
    // Entries for control characters and for bytes from 0x80 up stay false, so parseString() stops
    // there and handles them one by one.
    bool v[256] = {};
    constexpr PlainTable()
    {
        for (int c = 0x20; c < 0x80; ++c)
            v[c] = c != '"' && c != '\\';
    }
    constexpr bool operator[](unsigned char c) const { return v[c]; }
};
constexpr PlainTable kPlain;
} // namespace

class JsonParser
{
public:
    // Takes raw pointers into the tree's source, so m_source must be set before the parser is
    // built and left alone while it runs.
    JsonParser(JsonTree &tree) : t(tree), p(tree.m_source.constData()), end(p + tree.m_source.size()) {}

    bool parseDocument()
    {
        // Only p moves past the mark. Offsets are still counted from the start of m_source, so
        // error positions and string offsets include these three bytes.
        if (end - p >= 3 && std::memcmp(p, "\xef\xbb\xbf", 3) == 0)
            p += 3;
        skipSpace();
        if (p >= end || (*p != '{' && *p != '['))
            return fail("document is not an object or an array");
        if (!parseValue(0))
            return false;
        skipSpace();
        if (p != end)
            return fail("garbage after the document");
        return true;
    }

    QString error;

private:
    bool fail(const char *what)
    {
        // The first message wins, so an outer level cannot hide the place where parsing really
        // stopped. The constant false result lets callers fail and return in one statement.
        if (error.isEmpty())
            error = QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(p - t.m_source.constData());
        return false;
    }

    void skipSpace()
    {
        while (p < end) {
            const char c = *p;
            if (c == ' ') {
                ++p;
                // Indentation of pretty-printed files: step over runs of spaces.
                while (end - p >= 8) {
                    quint64 w;
                    // Copying into w avoids an unaligned read. All eight bytes of the pattern are
                    // equal, so the byte order of the machine does not matter.
                    std::memcpy(&w, p, 8);
                    if (w != 0x2020202020202020ULL)
                        break;
                    p += 8;
                }
                continue;
            }
            if (c == '\n' || c == '\r' || c == '\t') {
                ++p;
                continue;
            }
            break;
        }
    }

    qint32 addNode(JsonNode::Type type)
    {
        // Hands back an index rather than a reference, because a later push_back may move the
        // whole table.
        t.m_nodes.push_back(JsonTree::Node{type});
        return static_cast<qint32>(t.m_nodes.size() - 1);
    }

    bool literal(const char *word, JsonNode::Type type, double value)
    {
        const size_t n = std::strlen(word);
        // The length is tested first so that memcmp stays inside the source. Letters that follow,
        // as in "nullx", are left for the caller, which finds neither a comma nor a closing
        // bracket and fails.
        if (static_cast<size_t>(end - p) < n || std::memcmp(p, word, n) != 0)
            return fail("invalid literal");
        p += n;
        const qint32 i = addNode(type);
        t.m_nodes[i].length = value != 0 ? 1 : 0;
        return true;
    }

    bool parseValue(int depth)
    {
        // Each branch that succeeds adds the value's own node before the nodes of its descendants.
        // parseContainer() counts on this when it notes an index before the value is parsed.
        skipSpace();
        if (p >= end)
            return fail("unexpected end");
        switch (*p) {
        case '{': return parseContainer(depth, true);
        case '[': return parseContainer(depth, false);
        case '"': return parseString();
        case 't': return literal("true", JsonNode::Type::boolean, 1);
        case 'f': return literal("false", JsonNode::Type::boolean, 0);
        case 'n': return literal("null", JsonNode::Type::null, 0);
        default: return parseNumber();
        }
    }

    bool parseContainer(int depth, bool isObject)
    {
        if (depth >= kMaxDepth)
            return fail("nesting too deep");
        // The container takes its index before its children do, which puts the outermost one at 0,
        // where root() looks for it.
        const qint32 self = addNode(isObject ? JsonNode::Type::object : JsonNode::Type::array);
        const char close = isObject ? '}' : ']';
        ++p;
        // All open containers share m_stack, and the entries from base upward belong to this one.
        // Nested containers cut the stack back to their own base before they return, so the
        // entries below stay intact.
        const size_t base = m_stack.size();
        skipSpace();
        if (p < end && *p == close) {
            ++p;
        } else {
            for (;;) {
                skipSpace();
                if (isObject) {
                    if (p >= end || *p != '"')
                        return fail("expected a key");
                    // The key's node does not exist yet; the current table size is the index that
                    // parseString() will give it.
                    m_stack.push_back(static_cast<qint32>(t.m_nodes.size()));
                    if (!parseString())
                        return false;
                    skipSpace();
                    if (p >= end || *p != ':')
                        return fail("expected ':'");
                    ++p;
                }
                m_stack.push_back(static_cast<qint32>(t.m_nodes.size()));
                if (!parseValue(depth + 1))
                    return false;
                skipSpace();
                // After a comma the loop insists on another key or value, so trailing commas fail:
                // "{"a":1,}" lacks a key and "[1,]" reaches parseNumber() with a bracket.
                if (p < end && *p == ',') {
                    ++p;
                    continue;
                }
                if (p < end && *p == close) {
                    ++p;
                    break;
                }
                return fail("expected ',' or the end of a container");
            }
        }
        // The reference is taken only now that all descendants are in the table, since adding them
        // could have moved it.
        JsonTree::Node &n = t.m_nodes[self];
        // Copies the finished child list into m_children as one unbroken run. For {"a":1,"b":[2]}
        // the nodes are 0 object, 1 "a", 2 number, 3 "b", 4 array, 5 number. The array ends first
        // and stores [5]; the object then appends 1, 2, 3, 4, so its first is 1 and its count is 2
        // members, not 4 slots.
        const size_t count = m_stack.size() - base;
        n.first = static_cast<qint32>(t.m_children.size());
        n.count = static_cast<qint32>(isObject ? count / 2 : count);
        t.m_children.insert(t.m_children.end(), m_stack.begin() + static_cast<std::ptrdiff_t>(base), m_stack.end());
        m_stack.resize(base);
        return true;
    }

    bool readHex4(unsigned &out)
    {
        // The bound is the end of the document, not of the string. An escape cut short by the
        // closing quote still fails, because the quote is not a hex digit.
        if (end - p < 4)
            return fail("bad \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = JsonTree::hexDigitValue(p[i]);
            if (h < 0)
                return fail("bad \\u escape");
            out = out * 16 + static_cast<unsigned>(h);
        }
        p += 4;
        return true;
    }

    static void appendUtf8(std::string &s, unsigned cp)
    {
        // Picks the shortest form: U+00E9 becomes 0xC3 0xA9. Surrogates are not refused here, so a
        // lone U+D800 takes the three-byte branch and becomes 0xED 0xA0 0x80, which toString()
        // knows how to read.
        if (cp < 0x80) {
            s.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }

    // Validates one UTF-8 sequence starting at p (a byte >= 0x80) and steps over it.
    bool skipUtf8()
    {
        const auto b0 = static_cast<unsigned char>(*p);
        int extra;
        unsigned cp = 0;
        // The lead byte gives the number of bytes to follow. 0xC0 and 0xC1 could only start
        // overlong forms, bytes above 0xF4 lie past U+10FFFF, and 0x80 to 0xBF cannot start a
        // sequence, so all of them fall through to the error.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07;
        } else {
            return fail("invalid UTF-8");
        }
        if (end - p <= extra)
            return fail("invalid UTF-8");
        for (int i = 1; i <= extra; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            if ((b & 0xC0) != 0x80)
                return fail("invalid UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return fail("invalid UTF-8");
        p += extra + 1;
        return true;
    }

    // Expects p on the opening quote. The first pass finds the closing quote and checks the raw
    // bytes; a second pass decodes the text only if a backslash was seen, so ordinary strings are
    // never copied.
    bool parseString()
    {
        ++p; // opening quote
        const char *start = p;
        bool escaped = false;
        while (p < end) {
            // Plain ASCII text is the common case: step over it eight bytes at a time.
            while (end - p >= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                constexpr quint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
                const quint64 quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
                // Raises the high bit of a byte that needs attention. A quote XORs to 0, and 0
                // minus 1 gives 0xFF; a control character such as 0x1F minus 0x20 also gives 0xFF;
                // a byte from 0x80 up brings its own high bit. A borrow can mark a neighbour too,
                // but only beside a real hit, and a hit merely hands the word to the byte loop
                // below.
                const quint64 special = ((quote - ones) & ~quote) | ((slash - ones) & ~slash)
                                        | (w - ones * 0x20) | w;
                if (special & highs)
                    break;
                p += 8;
            }
            while (p < end && kPlain[static_cast<unsigned char>(*p)])
                ++p;
            if (p >= end)
                break;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c == '\\') {
                escaped = true;
                // Steps over the escaped character as well, so that \" does not end the string;
                // whether the escape is valid is decided in the second pass. A backslash as the
                // last byte takes p beyond end, which is why the test after the loop is >= and not
                // equality.
                p += 2;
                continue;
            }
            if (c < 0x20)
                return fail("control character in a string");
            if (c >= 0x80) {
                if (!skipUtf8())
                    return false;
                continue;
            }
            ++p;
        }
        if (p >= end)
            return fail("unterminated string");
        const qint32 i = addNode(JsonNode::Type::string);
        if (!escaped) {
            t.m_nodes[i].first = static_cast<qint32>(start - t.m_source.constData());
            t.m_nodes[i].length = static_cast<qint32>(p - start);
            ++p;
            return true;
        }
        // Unescape into the side buffer.
        const char *stop = p;
        p = start;
        // An offset, not a pointer, because the shared buffer may move as later strings are
        // appended.
        const size_t offset = t.m_unescaped.size();
        std::string &out = t.m_unescaped;
        bool surrogates = false;
        while (p < stop) {
            if (*p != '\\') {
                // The text up to the next escape, in one piece (a long stored text has
                // few escapes between long plain runs).
                const auto *escape = static_cast<const char *>(std::memchr(p, '\\', static_cast<size_t>(stop - p)));
                const char *runEnd = escape ? escape : stop;
                out.append(p, static_cast<size_t>(runEnd - p));
                p = runEnd;
                continue;
            }
            ++p;
            if (p >= stop)
                return fail("bad escape");
            const char e = *p++;
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                unsigned cp = 0;
                if (!readHex4(cp))
                    return false;
                if (cp >= 0xD800 && cp <= 0xDBFF && stop - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const char *save = p;
                    p += 2;
                    unsigned low = 0;
                    if (!readHex4(low))
                        return false;
                    // If the second escape is no low surrogate, p goes back to it and the next
                    // round decodes it as a character of its own.
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        p = save;
                }
                // A lone surrogate is kept (in its three-byte form): QJsonDocument
                // reads it as that UTF-16 unit and writes it back as the same escape.
                if (cp >= 0xD800 && cp <= 0xDFFF)
                    surrogates = true;
                appendUtf8(out, cp);
                break;
            }
            default: return fail("bad escape");
            }
        }
        ++p; // closing quote
        t.m_nodes[i].escaped = true;
        t.m_nodes[i].surrogates = surrogates;
        t.m_nodes[i].first = static_cast<qint32>(offset);
        t.m_nodes[i].length = static_cast<qint32>(out.size() - offset);
        return true;
    }

    bool parseNumber()
    {
        // The grammar is checked by hand before the conversion because from_chars also takes forms
        // that JSON forbids, such as "01" or "inf".
        const char *start = p;
        if (p < end && *p == '-')
            ++p;
        if (p >= end || *p < '0' || *p > '9')
            return fail("invalid value");
        // Nothing may follow a leading zero directly but a fraction or an exponent. For "01" the
        // number ends after the 0, and the caller then rejects the 1.
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p < end && *p == '.') {
            ++p;
            if (p >= end || *p < '0' || *p > '9')
                return fail("invalid number");
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-'))
                ++p;
            if (p >= end || *p < '0' || *p > '9')
                return fail("invalid number");
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        double value = 0;
        const auto r = std::from_chars(start, p, value);
        // A number too large for a double, such as 1e999, fails the document instead of becoming
        // infinity.
        if (r.ec == std::errc::result_out_of_range)
            return fail("number out of range");
        if (r.ec != std::errc() || r.ptr != p)
            return fail("invalid number");
        const qint32 i = addNode(JsonNode::Type::number);
        // The value goes into its own table and the node keeps only the position, so nodes of
        // other types carry no space for a double.
        t.m_nodes[i].length = static_cast<qint32>(t.m_numbers.size());
        t.m_numbers.push_back(value);
        return true;
    }

    JsonTree &t;
    // Must stay declared before end: members are initialised in this order, and the constructor
    // computes end from p.
    const char *p;
    const char *end;
    std::vector<qint32> m_stack; // children of the containers being parsed
};

Result<std::shared_ptr<const JsonTree>, JsonDecodeError> JsonTree::parse(const QByteArray &bytes)
{
    // Offsets are 32-bit; no stored document comes anywhere near this size.
    if (bytes.size() >= (qsizetype(1) << 30))
        return JsonDecodeError::invalidJSON(QStringLiteral("document too large"));
    auto tree = std::make_shared<JsonTree>();
    // The tree holds its own QByteArray, which keeps the bytes behind the unescaped strings alive
    // after the caller's copy is gone.
    tree->m_source = bytes;
    // Only a first guess of one node per 20 bytes, to save regrowth: 2,000 bytes reserve 108
    // entries. A denser document still grows the tables.
    tree->m_nodes.reserve(static_cast<size_t>(bytes.size() / 20 + 8));
    tree->m_children.reserve(static_cast<size_t>(bytes.size() / 20 + 8));
    JsonParser parser(*tree);
    // On failure the half-filled tree is dropped here and only the message with its offset goes
    // out.
    if (!parser.parseDocument())
        return JsonDecodeError::invalidJSON(parser.error);
    return std::shared_ptr<const JsonTree>(std::move(tree));
}

Result<std::shared_ptr<const JsonTree>, JsonDecodeError> JsonTree::fromValue(const QJsonValue &value)
{
    // Goes through compact text and parse(), so a value in memory meets the same limits as a file
    // and its nodes have source bytes to point into.
    QByteArray bytes;
    if (value.isObject())
        bytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        bytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else // wrap a scalar so that it can be read as a document
        bytes = "[" + QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1);
    auto parsed = parse(bytes);
    if (!parsed.ok() || value.isObject() || value.isArray())
        return parsed;
    // Unwrap: a tree whose root is the scalar itself.
    auto tree = std::make_shared<JsonTree>(*parsed.value());
    // Dropping the wrapping array moves the scalar to index 0, where root() expects it. This works
    // because a scalar refers to no other node. Its text offset still fits, as the copied source
    // keeps the brackets: "hi" is stored as ["hi"] with first 2 and length 2.
    tree->m_nodes.erase(tree->m_nodes.begin());
    tree->m_children.clear();
    if (tree->m_nodes.empty())
        tree->m_nodes.push_back(Node{JsonNode::Type::undefined});
    return std::shared_ptr<const JsonTree>(std::move(tree));
}

const char *JsonTree::textOf(const Node &n) const
{
    // The text has no terminator of its own, so it must be read together with the node's length.
    return n.escaped ? m_unescaped.data() + n.first : m_source.constData() + n.first;
}

bool JsonNode::toBool() const
{
    // The type test comes first and also covers a default-made node, which has no tree to look
    // into.
    return isBool() && m_tree->m_nodes[static_cast<size_t>(m_index)].length != 0;
}

double JsonNode::toDouble() const
{
    // Anything but a number gives 0, so a caller that must tell a stored 0 from a wrong type has
    // to ask isDouble() first.
    return isDouble() ? m_tree->m_numbers[static_cast<size_t>(m_tree->m_nodes[static_cast<size_t>(m_index)].length)] : 0;
}

QString JsonNode::toString() const
{
    if (!isString())
        return QString();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    if (!n.surrogates) {
        const char *text = m_tree->textOf(n);
        // QString::fromUtf8 drops a byte order mark at the start; in a stored text it is
        // the user's character (U+FEFF) and is kept.
        if (n.length >= 3 && std::memcmp(text, "\xef\xbb\xbf", 3) == 0) {
            QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom
                                                                | QStringConverter::Flag::Stateless);
            return decoder(QByteArrayView(text, n.length));
        }
        return QString::fromUtf8(text, n.length);
    }
    // Valid UTF-8 but for three-byte surrogates: decode by hand, unit by unit.
    const auto *s = reinterpret_cast<const unsigned char *>(m_tree->textOf(n));
    const auto *stop = s + n.length;
    QString text;
    // The byte length is an upper bound, since no UTF-8 sequence yields more UTF-16 units than it
    // has bytes.
    text.reserve(n.length);
    while (s < stop) {
        char32_t cp;
        // The reads ahead need no bounds checks: skipUtf8() and appendUtf8() let only whole
        // sequences into a node's text.
        if (*s < 0x80) {
            cp = *s++;
        } else if (*s < 0xE0) {
            cp = char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
            s += 2;
        } else if (*s < 0xF0) {
            cp = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
            s += 3;
        } else {
            cp = char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6
                 | (s[3] & 0x3F);
            s += 4;
        }
        // Above U+FFFF two units are needed. A lone surrogate lies below that and goes in as the
        // single unit it was.
        if (cp >= 0x10000) {
            text.append(QChar::highSurrogate(cp));
            text.append(QChar::lowSurrogate(cp));
        } else {
            text.append(QChar(char16_t(cp)));
        }
    }
    return text;
}

QByteArrayView JsonNode::utf8() const
{
    if (!isString())
        return QByteArrayView();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    return QByteArrayView(m_tree->textOf(n), n.length);
}

bool JsonNode::stringEquals(QLatin1String text) const
{
    if (!isString())
        return false;
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    // Lengths are compared first, so memcmp never reads past either text.
    return n.length == text.size() && std::memcmp(m_tree->textOf(n), text.data(), static_cast<size_t>(n.length)) == 0;
}

qsizetype JsonNode::size() const
{
    if (!isArray() && !isObject())
        return 0;
    return m_tree->m_nodes[static_cast<size_t>(m_index)].count;
}

JsonNode JsonNode::at(qsizetype i) const
{
    // Out of range gives an undefined node rather than an error. Such a node answers further
    // lookups in the same way, so calls can be chained and the type checked once at the end.
    if (!isArray() || i < 0 || i >= size())
        return JsonNode();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    return JsonNode(m_tree, m_tree->m_children[static_cast<size_t>(n.first + i)]);
}

JsonNode JsonNode::value(QLatin1String key) const
{
    if (!isObject())
        return JsonNode();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    // Searches from the back so that the last of several equal keys wins: {"a":1,"a":2} gives 2
    // for "a". Member i has its key in slot first + 2i and its value in the slot after. Each call
    // is a linear scan.
    for (qint32 i = n.count - 1; i >= 0; --i) {
        const qint32 k = m_tree->m_children[static_cast<size_t>(n.first + 2 * i)];
        if (JsonNode(m_tree, k).stringEquals(key))
            return JsonNode(m_tree, m_tree->m_children[static_cast<size_t>(n.first + 2 * i + 1)]);
    }
    return JsonNode();
}

QByteArrayView JsonNode::keyAt(qsizetype i) const
{
    if (!isObject() || i < 0 || i >= size())
        return QByteArrayView();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    // Duplicate keys are all visible by position, unlike in value(), which finds only the last.
    return JsonNode(m_tree, m_tree->m_children[static_cast<size_t>(n.first + 2 * i)]).utf8();
}

QString JsonNode::keyStringAt(qsizetype i) const
{
    if (!isObject() || i < 0 || i >= size())
        return QString();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    // Uses toString() and not the raw bytes, so lone surrogates and a leading U+FEFF in a key
    // survive.
    return JsonNode(m_tree, m_tree->m_children[static_cast<size_t>(n.first + 2 * i)]).toString();
}

JsonNode JsonNode::valueAt(qsizetype i) const
{
    if (!isObject() || i < 0 || i >= size())
        return JsonNode();
    const auto &n = m_tree->m_nodes[static_cast<size_t>(m_index)];
    return JsonNode(m_tree, m_tree->m_children[static_cast<size_t>(n.first + 2 * i + 1)]);
}
