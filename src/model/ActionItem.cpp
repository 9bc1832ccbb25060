/*
 * Turns action items into JSON and back, compares and hashes them, supplies the built-in set, and
 * works out the values an item leaves open. Reading goes from a JSON value through fromJsonNode(),
 * which checks types and required keys but does not normalize: the caller runs normalizeOnLoad()
 * or normalizeInPlace() afterwards. Unset optional fields stay distinct from empty ones in
 * comparison, hash and JSON. The effective…() methods and displayIcon() compute their fallbacks on
 * each call and leave the item unchanged; normalizing is what writes such values into it.
 */
#include "model/ActionItem.h"

#include "model/JsonFields.h"
#include "model/MonitorMetric.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cstring>

namespace {

// The names toJson() writes. fieldOf() and the calls in fromJsonNode() spell the same names again,
// so a key renamed here alone would be written but no longer read back.
const QLatin1String kId("id"), kType("type"), kLabel("label"), kShortcut("shortcut"),
    kContent("content"), kWorkflowName("workflowName"), kBundleIdentifier("bundleIdentifier"),
    kOpenTarget("openTarget"), kBookmark("securityScopedBookmark"),
    kScopedPath("securityScopedPath"), kWorkingMode("shellWorkingDirectoryMode"),
    kShowsResult("shellShowsResultAlert"), kConfirms("shellConfirmsBeforeRun"),
    kUsesText("shellUsesTextContext"), kIcon("icon");

// Leaves the key out when the value is unset; a set but empty string is still written, so the two
// stay apart after reading.
void putString(QJsonObject &o, QLatin1String key, const std::optional<QString> &v)
{
    if (v)
        o.insert(key, *v);
}

// A set false is written too: it differs from unset, which leaves no key.
void putBool(QJsonObject &o, QLatin1String key, const std::optional<bool> &v)
{
    if (v)
        o.insert(key, *v);
}

// Folds unset and blank into one empty string, so callers need only test isEmpty().
QString trimmedOrEmpty(const std::optional<QString> &v)
{
    return v ? v->trimmed() : QString();
}

// Makes one item of defaultActions(). A null `shortcut` or a null `content` leaves that field
// unset. Each call draws a new id, so two items built from the same arguments do not compare
// equal.
ActionItem builtIn(ActionType type, const QString &label, const char *shortcut,
                   const QString &content, const char *icon)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    if (shortcut)
        a.shortcut = QString::fromLatin1(shortcut);
    // Tests for null, not for empty: an empty string that is not null would be stored as set.
    if (!content.isNull())
        a.content = content;
    a.icon = QString::fromLatin1(icon);
    return a;
}

} // namespace

// Compares the stored fields, not the effective ones: an item with no open target differs from one
// that stores the very target effectiveOpenTarget() would give.
bool ActionItem::operator==(const ActionItem &o) const
{
    return id == o.id && type == o.type && label == o.label && shortcut == o.shortcut
           && content == o.content && workflowName == o.workflowName
           && bundleIdentifier == o.bundleIdentifier && openTarget == o.openTarget
           && securityScopedBookmark == o.securityScopedBookmark
           && securityScopedPath == o.securityScopedPath
           && shellWorkingDirectoryMode == o.shellWorkingDirectoryMode
           && shellShowsResultAlert == o.shellShowsResultAlert
           && shellConfirmsBeforeRun == o.shellConfirmsBeforeRun
           && shellUsesTextContext == o.shellUsesTextContext && icon == o.icon;
}

namespace {
// Mixes in whether a value is present before the value itself, so an unset field and a set but
// empty one feed different data into the seed.
template <typename T>
size_t hashOptional(size_t seed, const std::optional<T> &v)
{
    seed = qHashMulti(seed, v.has_value());
    if (v)
        seed = qHashMulti(seed, *v);
    return seed;
}
} // namespace

// Chains the seed through the same fields operator== compares. Equal items must hash equal, so a
// field may be hashed here only if operator== compares it too; otherwise lookups in a QHash or
// QSet would miss equal items.
size_t qHash(const ActionItem &a, size_t seed)
{
    seed = qHashMulti(seed, a.id, a.type.rawValue(), a.label);
    seed = hashOptional(seed, a.shortcut);
    seed = hashOptional(seed, a.content);
    seed = hashOptional(seed, a.workflowName);
    seed = hashOptional(seed, a.bundleIdentifier);
    // The two enum-like fields are hashed through their raw text, with unset passed on as nullopt
    // so that hashOptional() still tells it from a set value.
    seed = hashOptional(seed, a.openTarget ? std::optional<QString>(a.openTarget->rawValue())
                                           : std::nullopt);
    seed = hashOptional(seed, a.securityScopedBookmark);
    seed = hashOptional(seed, a.securityScopedPath);
    seed = hashOptional(seed, a.shellWorkingDirectoryMode
                                  ? std::optional<QString>(a.shellWorkingDirectoryMode->rawValue())
                                  : std::nullopt);
    seed = hashOptional(seed, a.shellShowsResultAlert);
    seed = hashOptional(seed, a.shellConfirmsBeforeRun);
    seed = hashOptional(seed, a.shellUsesTextContext);
    seed = hashOptional(seed, a.icon);
    return seed;
}

// Writes id, type and label in every case and an optional field only when it is set, which
// fromJsonNode() reads back as unset.
QJsonObject ActionItem::toJson() const
{
    QJsonObject o;
    o.insert(kId, JsonFields::uuidText(id));
    o.insert(kType, type.rawValue());
    o.insert(kLabel, label);
    putString(o, kShortcut, shortcut);
    putString(o, kContent, content);
    putString(o, kWorkflowName, workflowName);
    putString(o, kBundleIdentifier, bundleIdentifier);
    if (openTarget)
        o.insert(kOpenTarget, openTarget->rawValue());
    // JSON has no byte type, so the raw bytes travel as Base64 text; fromJsonNode() decodes them
    // strictly.
    if (securityScopedBookmark)
        o.insert(kBookmark, QString::fromLatin1(securityScopedBookmark->toBase64()));
    putString(o, kScopedPath, securityScopedPath);
    if (shellWorkingDirectoryMode)
        o.insert(kWorkingMode, shellWorkingDirectoryMode->rawValue());
    putBool(o, kShowsResult, shellShowsResultAlert);
    putBool(o, kConfirms, shellConfirmsBeforeRun);
    putBool(o, kUsesText, shellUsesTextContext);
    putString(o, kIcon, icon);
    return o;
}

// The entry for a QJsonValue; the checks are in fromJsonNode(), which listFromJsonNode() uses for
// its elements as well, so both accept the same items.
Result<ActionItem, JsonDecodeError> ActionItem::fromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<ActionItem>(value, &ActionItem::fromJsonNode);
}

namespace {

enum class Field { unknown, id, type, label, shortcut, content, workflowName, bundleIdentifier,
                   openTarget, bookmark, scopedPath, workingMode, showsResult, confirms, usesText, icon };

Field fieldOf(QByteArrayView key)
{
    // Keyed by length first: one comparison for most keys.
    const auto is = [&key](const char *name) { return std::memcmp(key.data(), name, static_cast<size_t>(key.size())) == 0; };
    // `is` compares as many bytes as the key has, without looking at the length of the name. Each
    // name must therefore be exactly as long as its case says: a shorter one would be read past
    // its end, and a longer one would match on its first bytes alone. A new key goes under its own
    // length, for example "icon" under 4 beside "type".
    switch (key.size()) {
    case 2: return is("id") ? Field::id : Field::unknown;
    case 4: return is("type") ? Field::type : is("icon") ? Field::icon : Field::unknown;
    case 5: return is("label") ? Field::label : Field::unknown;
    case 7: return is("content") ? Field::content : Field::unknown;
    case 8: return is("shortcut") ? Field::shortcut : Field::unknown;
    case 10: return is("openTarget") ? Field::openTarget : Field::unknown;
    case 12: return is("workflowName") ? Field::workflowName : Field::unknown;
    case 16: return is("bundleIdentifier") ? Field::bundleIdentifier : Field::unknown;
    case 18: return is("securityScopedPath") ? Field::scopedPath : Field::unknown;
    case 20: return is("shellUsesTextContext") ? Field::usesText : Field::unknown;
    case 21: return is("shellShowsResultAlert") ? Field::showsResult : Field::unknown;
    case 22:
        return is("securityScopedBookmark") ? Field::bookmark
               : is("shellConfirmsBeforeRun") ? Field::confirms
                                               : Field::unknown;
    case 25: return is("shellWorkingDirectoryMode") ? Field::workingMode : Field::unknown;
    default: return Field::unknown;
    }
}

// Returns the error, or nullopt on success. Null counts as unset and clears `out`, so a later null
// under the same key undoes an earlier value. On a wrong type `out` keeps what it had.
std::optional<JsonDecodeError> readText(const JsonNode &v, const char *key, std::optional<QString> &out)
{
    if (v.isNull()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.isString())
        return JsonDecodeError::wrongType(QLatin1String(key), QStringLiteral("字符串"));
    out = v.toString();
    return std::nullopt;
}

// Accepts only a JSON boolean or null; a number such as 1 or a string such as "true" is a wrong
// type.
std::optional<JsonDecodeError> readFlag(const JsonNode &v, const char *key, std::optional<bool> &out)
{
    if (v.isNull()) {
        out.reset();
        return std::nullopt;
    }
    if (!v.isBool())
        return JsonDecodeError::wrongType(QLatin1String(key), QStringLiteral("布尔值"));
    out = v.toBool();
    return std::nullopt;
}

// Reads the text first, so null and wrong types are handled as in readText(), then maps it to a
// value of E. Text that E does not know is an error, not a fallback to unset.
template <typename E>
std::optional<JsonDecodeError> readEnum(const JsonNode &v, const char *key, std::optional<E> &out)
{
    std::optional<QString> text;
    if (auto e = readText(v, key, text))
        return e;
    if (!text) {
        out.reset();
        return std::nullopt;
    }
    const auto parsed = E::fromRawValue(*text);
    // The message carries at most 64 characters of the offending text, however long the input is.
    if (!parsed)
        return JsonDecodeError::invalidValue(QLatin1String(key), text->left(64));
    out = *parsed;
    return std::nullopt;
}

} // namespace

Result<ActionItem, JsonDecodeError> ActionItem::fromJsonNode(const JsonNode &value)
{
    // One pass over the members (a later duplicate key wins), then the required keys.
    if (!value.isObject())
        return JsonDecodeError::wrongType(QString(), QStringLiteral("对象"));
    ActionItem a;
    // The required members are only remembered during the pass and checked after it, so with
    // duplicates just the last one has to be valid. Optional members are checked as they come.
    JsonNode idNode, typeNode, labelNode;
    std::optional<QString> bookmarkText;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const JsonNode v = value.valueAt(i);
        std::optional<JsonDecodeError> e;
        switch (fieldOf(value.keyAt(i))) {
        // Unknown members are skipped rather than refused. They are not kept either, so toJson()
        // will not write them back.
        case Field::unknown: break;
        case Field::id: idNode = v; break;
        case Field::type: typeNode = v; break;
        case Field::label: labelNode = v; break;
        case Field::shortcut: e = readText(v, "shortcut", a.shortcut); break;
        case Field::content: e = readText(v, "content", a.content); break;
        case Field::workflowName: e = readText(v, "workflowName", a.workflowName); break;
        case Field::bundleIdentifier: e = readText(v, "bundleIdentifier", a.bundleIdentifier); break;
        case Field::openTarget: e = readEnum(v, "openTarget", a.openTarget); break;
        case Field::bookmark: e = readText(v, "securityScopedBookmark", bookmarkText); break;
        case Field::scopedPath: e = readText(v, "securityScopedPath", a.securityScopedPath); break;
        case Field::workingMode: e = readEnum(v, "shellWorkingDirectoryMode", a.shellWorkingDirectoryMode); break;
        case Field::showsResult: e = readFlag(v, "shellShowsResultAlert", a.shellShowsResultAlert); break;
        case Field::confirms: e = readFlag(v, "shellConfirmsBeforeRun", a.shellConfirmsBeforeRun); break;
        case Field::usesText: e = readFlag(v, "shellUsesTextContext", a.shellUsesTextContext); break;
        case Field::icon: e = readText(v, "icon", a.icon); break;
        }
        // Stops at the first bad optional member, before the required keys are looked at: {"icon":
        // 5} reports the type of icon, not the missing id.
        if (e)
            return *e;
    }
    // An absent id and a null one give the same error; type and label below follow the same
    // pattern. With several faults the order of these checks decides which is reported: id, type,
    // label, then the bookmark.
    if (idNode.isUndefined() || idNode.isNull())
        return JsonDecodeError::missingKey(QString(kId));
    if (!idNode.isString())
        return JsonDecodeError::wrongType(QString(kId), QStringLiteral("字符串"));
    const auto id = JsonFields::parseUUID(idNode.utf8());
    if (!id)
        return JsonDecodeError::invalidValue(QString(kId), idNode.toString().left(64));
    a.id = *id;
    if (typeNode.isUndefined() || typeNode.isNull())
        return JsonDecodeError::missingKey(QString(kType));
    if (!typeNode.isString())
        return JsonDecodeError::wrongType(QString(kType), QStringLiteral("字符串"));
    const auto type = ActionType::fromRawValue(typeNode.toString());
    if (!type)
        return JsonDecodeError::invalidValue(QString(kType), typeNode.toString().left(64));
    a.type = *type;
    if (labelNode.isUndefined() || labelNode.isNull())
        return JsonDecodeError::missingKey(QString(kLabel));
    if (!labelNode.isString())
        return JsonDecodeError::wrongType(QString(kLabel), QStringLiteral("字符串"));
    a.label = labelNode.toString();
    // Decoded after the pass, so only the text that won is decoded. AbortOnBase64DecodingErrors
    // turns a stray character into an error, where the default would skip it and yield other
    // bytes.
    if (bookmarkText) {
        auto decoded = QByteArray::fromBase64Encoding(bookmarkText->toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return JsonDecodeError::invalidValue(QString(kBookmark), QStringLiteral("Base64"));
        a.securityScopedBookmark = *decoded;
    }
    return a;
}

// Keeps the order of the list, which is the only place that order is recorded: no item stores its
// position.
QJsonArray ActionItem::listToJson(const QList<ActionItem> &actions)
{
    QJsonArray a;
    for (const ActionItem &item : actions)
        a.append(item.toJson());
    return a;
}

Result<QList<ActionItem>, JsonDecodeError> ActionItem::listFromJson(const QJsonValue &value)
{
    return JsonFields::decodeValue<QList<ActionItem>>(value, &ActionItem::listFromJsonNode);
}

Result<QList<ActionItem>, JsonDecodeError> ActionItem::listFromJsonNode(const JsonNode &value)
{
    if (!value.isArray())
        return JsonDecodeError::wrongType(QString(), QStringLiteral("数组"));
    return JsonFields::list<ActionItem>(value, &ActionItem::fromJsonNode);
}

// Builds the list anew on each call, with new ids, so a caller that needs stable ids has to keep
// the result. The shortcut items carry no content and the text items no shortcut.
QList<ActionItem> ActionItem::defaultActions()
{
    // A null string, which builtIn() takes as "leave content unset".
    const QString none;
    return {
        builtIn(ActionType::shortcut, QStringLiteral("复制"), "cmd+c", none, "doc.on.doc"),
        builtIn(ActionType::shortcut, QStringLiteral("粘贴"), "cmd+v", none, "doc.on.clipboard"),
        builtIn(ActionType::shortcut, QStringLiteral("撤销"), "cmd+z", none,
                "arrow.uturn.backward"),
        builtIn(ActionType::shortcut, QStringLiteral("保存"), "cmd+s", none,
                "square.and.arrow.down"),
        builtIn(ActionType::shortcut, QStringLiteral("全选"), "cmd+a", none,
                "selection.pin.in.out"),
        builtIn(ActionType::text, QStringLiteral("总结提炼"), nullptr,
                QStringLiteral("请阅读以上内容，提炼核心信息，用清晰有条理的方式总结，并列出最重要的几个要点。"),
                "text.alignleft"),
        builtIn(ActionType::text, QStringLiteral("润色改写"), nullptr,
                QStringLiteral("请帮我润色这段文字，让表达更清晰、自然，保持原意不变，适合日常阅读和使用。"),
                "pencil.line"),
        builtIn(ActionType::text, QStringLiteral("分步说明"), nullptr,
                QStringLiteral("请把这个问题拆分成若干步骤，逐步说明该怎么做，并在关键步骤注明需要注意的地方。"),
                "list.number"),
        builtIn(ActionType::text, QStringLiteral("对比分析"), nullptr,
                QStringLiteral("请从多个角度对比分析这些选项的优劣，说明各自适用场景，并给出你的建议和理由。"),
                "arrow.left.arrow.right"),
        builtIn(ActionType::text, QStringLiteral("补充完善"), nullptr,
                QStringLiteral("请在现有内容基础上适当补充细节和例子，把说明写得更完整、更容易理解。"),
                "text.append"),
    };
}

// Besides being the list to choose from, this is what displayIcon() accepts from a stored icon: a
// name taken out here makes items that store it fall back to their default. It is built once, on
// first use, and the reference stays valid from then on.
const QList<QString> &ActionItem::iconChoices()
{
    static const QList<QString> choices = [] {
        const char *const names[] = {
            "command", "keyboard", "doc.on.doc", "doc.on.clipboard", "scissors",
            "arrow.uturn.backward", "text.bubble.fill", "link", "quote.bubble.fill",
            "text.alignleft", "text.quote", "note.text", "doc.text.fill",
            "bubble.left.and.bubble.right.fill", "lightbulb.fill", "wand.and.stars",
            "star.fill", "bolt.fill", "pencil", "checkmark.circle.fill", "sparkles",
            "paperplane.fill", "bookmark.fill", "folder.fill",
            "gauge.with.dots.needle.67percent", "cpu", "thermometer.medium",
            "arrow.down.circle", "arrow.up.circle", "magnifyingglass", "terminal.fill",
            "gearshape.fill", "play.fill", "pause.fill", "mic.fill", "camera.fill",
            "music.note", "phone.fill", "envelope.fill", "bell.fill", "globe", "map.fill",
            "calendar", "clock.fill", "tag.fill", "list.bullet", "square.and.arrow.up",
            "trash.fill", "person.fill", "heart.fill", "lock.fill", "flame.fill",
            "leaf.fill", "gift.fill", "trophy.fill", "wrench.and.screwdriver.fill",
        };
        QList<QString> l;
        for (const char *n : names)
            l.append(QString::fromLatin1(n));
        return l;
    }();
    return choices;
}

// Brings the text to one spelling, then looks for an exact match. "Command + Shift + Z" becomes
// "cmd+shift+z" and gives "arrow.uturn.forward". The order of the modifiers counts: "shift+cmd+z"
// matches no row and ends at "command", as does an empty text.
QString ActionItem::iconForShortcut(const QString &shortcutText)
{
    QString s = shortcutText.toLower();
    s.replace(QLatin1String("command"), QLatin1String("cmd"));
    s.replace(QLatin1String("control"), QLatin1String("ctrl"));
    s.replace(QLatin1String("option"), QLatin1String("opt"));
    s.remove(QLatin1Char(' '));
    static const struct {
        const char *text;
        const char *symbol;
    } table[] = {
        {"cmd+c", "doc.on.doc"},
        {"cmd+v", "doc.on.clipboard"},
        {"cmd+x", "scissors"},
        {"cmd+z", "arrow.uturn.backward"},
        {"cmd+shift+z", "arrow.uturn.forward"},
        {"cmd+a", "selection.pin.in.out"},
        {"cmd+s", "square.and.arrow.down"},
        {"cmd+f", "magnifyingglass"},
        {"cmd+w", "xmark.circle"},
        {"cmd+tab", "arrow.left.arrow.right"},
    };
    for (const auto &row : table) {
        if (s == QLatin1String(row.text))
            return QString::fromLatin1(row.symbol);
    }
    // Reached only when no row matched, so "cmd+left" gets the arrows here. The plus sign is part
    // of the test: "left" alone does not match.
    if (s.contains(QLatin1String("arrow")) || s.endsWith(QLatin1String("+left"))
        || s.endsWith(QLatin1String("+right")))
        return QStringLiteral("arrow.up.and.down.and.arrow.left.and.right");
    return QStringLiteral("command");
}

// Derives the icon from the type and, for shortcuts and monitors, from the item's own content,
// ignoring the stored icon. An unset shortcut is looked up as an empty text.
QString ActionItem::defaultIcon() const
{
    switch (type) {
    case ActionType::shortcut: return iconForShortcut(shortcut.value_or(QString()));
    case ActionType::text: return QStringLiteral("text.bubble.fill");
    case ActionType::openApp: return QStringLiteral("arrow.up.forward.app");
    case ActionType::macShortcut: return QStringLiteral("wand.and.stars");
    case ActionType::shellScript: return QStringLiteral("terminal.fill");
    case ActionType::monitor: return MonitorMetric::fromContent(content).symbolName();
    case ActionType::stickyNote: return QStringLiteral("note.text");
    }
    return QStringLiteral("command");
}

// A stored icon is used only if iconChoices() has it; "terminal" is mapped to its filled form, and
// anything else gives way to defaultIcon(). A built-in item with "square.and.arrow.down", which is
// not a choice, still shows it, because its "cmd+s" leads there.
QString ActionItem::displayIcon() const
{
    if (icon) {
        if (iconChoices().contains(*icon))
            return *icon;
        if (*icon == QLatin1String("terminal"))
            return QStringLiteral("terminal.fill");
    }
    return defaultIcon();
}

void ActionItem::sortByTypeOrder(QList<ActionItem> &actions)
{
    // Seven ranks: a stable counting sort, and nothing at all when already in order.
    const auto byRank = [](const ActionItem &a, const ActionItem &b) {
        return a.type.displayOrder() < b.type.displayOrder();
    };
    // Reads through const iterators, so a list that shares its data with another is not copied
    // when it is already in order.
    if (std::is_sorted(actions.cbegin(), actions.cend(), byRank))
        return;
    QList<ActionItem> sorted;
    sorted.reserve(actions.size());
    // One pass per rank, appending in list order, so items of equal rank keep their order: ranks
    // 2, 0, 2, 1 become 0, 1, 2, 2 with the two 2s as they stood. displayOrder() has to stay
    // within 0 to 6, since an item of another rank would be left out of the result; a further type
    // needs this bound raised.
    for (int rank = 0; rank < 7; ++rank) {
        for (const ActionItem &a : std::as_const(actions)) {
            if (a.type.displayOrder() == rank)
                sorted.append(a);
        }
    }
    actions = std::move(sorted);
}

// Orders by the rules of the user's locale, so the result can differ between systems. Items whose
// labels compare equal keep their order.
void ActionItem::sortByLabel(QList<ActionItem> &actions)
{
    std::stable_sort(actions.begin(), actions.end(), [](const ActionItem &a, const ActionItem &b) {
        return QString::localeAwareCompare(a.label, b.label) < 0;
    });
}

// A stored target wins. Otherwise a bundle identifier that is not blank means an app, then the
// path in `content` decides, and with neither the answer is app. The path is looked up on disk, so
// the answer may change with it; one that does not exist counts as a file.
QuickOpenTarget ActionItem::effectiveOpenTarget() const
{
    if (openTarget)
        return *openTarget;
    if (!trimmedOrEmpty(bundleIdentifier).isEmpty())
        return QuickOpenTarget::app;
    const QString path = trimmedOrEmpty(content);
    if (!path.isEmpty())
        return QFileInfo(path).isDir() ? QuickOpenTarget::folder : QuickOpenTarget::file;
    return QuickOpenTarget::app;
}

// Other types get none even if a mode is stored. For a shell script the stored mode wins, whether
// or not there is a path; without one, a path that is not blank means fixed.
ShellWorkingDirectoryMode ActionItem::effectiveShellWorkingDirectoryMode() const
{
    if (type != ActionType::shellScript)
        return ShellWorkingDirectoryMode::none;
    if (shellWorkingDirectoryMode)
        return *shellWorkingDirectoryMode;
    return trimmedOrEmpty(securityScopedPath).isEmpty() ? ShellWorkingDirectoryMode::none
                                                        : ShellWorkingDirectoryMode::fixed;
}

// Looks at the field that belongs to the target: the bundle identifier for an app, the content for
// a file or folder. An item with neither resolves to app and so gives false.
bool ActionItem::hasOpenTargetValue() const
{
    if (effectiveOpenTarget() == QuickOpenTarget::app)
        return !trimmedOrEmpty(bundleIdentifier).isEmpty();
    return !trimmedOrEmpty(content).isEmpty();
}

ActionItem ActionItem::normalizeOnLoad(const ActionItem &action)
{
    ActionItem a = action;
    normalizeInPlace(a);
    return a;
}

// Tells, without copying the item or touching the disk, whether normalizeInPlace() would change
// it. Each condition mirrors one step there, so the two must be changed together; after
// normalizing it gives false.
bool ActionItem::needsNormalizing() const
{
    return !icon || *icon == QLatin1String("apple.shortcuts")
           || (type == ActionType::openApp && !openTarget) || securityScopedBookmark
           || (type != ActionType::shellScript && securityScopedPath);
}

// Settles what an item left open and drops what is not kept. Running it again changes nothing
// more.
void ActionItem::normalizeInPlace(ActionItem &a)
{
    // These icons go by type alone, unlike defaultIcon(). A "cmd+c" shortcut without an icon gets
    // "command", and as that is one of iconChoices(), displayIcon() then shows it instead of
    // "doc.on.doc".
    if (!a.icon || *a.icon == QLatin1String("apple.shortcuts")) {
        switch (a.type) {
        case ActionType::shortcut: a.icon = QStringLiteral("command"); break;
        case ActionType::text: a.icon = QStringLiteral("text.bubble.fill"); break;
        case ActionType::openApp: a.icon = QStringLiteral("arrow.up.forward.app"); break;
        case ActionType::macShortcut: a.icon = QStringLiteral("wand.and.stars"); break;
        case ActionType::shellScript: a.icon = QStringLiteral("terminal.fill"); break;
        case ActionType::monitor:
            a.icon = QStringLiteral("gauge.with.dots.needle.67percent");
            break;
        case ActionType::stickyNote: a.icon = QStringLiteral("note.text"); break;
        }
    }
    // Stores the derived target, so that later changes on disk no longer alter it.
    if (a.type == ActionType::openApp && !a.openTarget)
        a.openTarget = a.effectiveOpenTarget();
    // The bookmark goes for every type, yet fromJsonNode() still decodes it, so a malformed one
    // fails the reading before this point. The path stays for shell scripts because
    // effectiveShellWorkingDirectoryMode() reads it.
    a.securityScopedBookmark.reset();
    if (a.type != ActionType::shellScript)
        a.securityScopedPath.reset();
}
