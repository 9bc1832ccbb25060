/*
 * Turns the text of a .desktop file into a DesktopApplication and, later, that application's Exec
 * line into an argument list. Parsing undoes the general string escapes but leaves Exec with its
 * quoting and field codes intact. execArguments() then splits the line into words first and
 * expands the codes inside each word afterwards, so a file name with blanks stays one argument.
 * Nothing is kept between calls; failures come back as an empty optional.
 */
#include "platform/linux/DesktopEntryParser.h"

#include <QFile>
#include <QLocale>
#include <QUrl>

namespace {

// The general escapes of string values: \s \n \t \r \\ (others stay as they are, so the
// Exec quoting can still see its own backslashes).
QString unescapeValue(const QString &v)
{
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar n = v[i + 1];
            if (n == QLatin1Char('s')) { out += QLatin1Char(' '); ++i; continue; }
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('t')) { out += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; continue; }
            // The pair stays two characters and is stepped over as a unit, so the s in \\s is not
            // read as a blank escape. plainValue() or splitExec() reduces it to one backslash
            // later.
            if (n == QLatin1Char('\\')) { out += QLatin1String("\\\\"); ++i; continue; }
        }
        out += c;
    }
    return out;
}

QString plainValue(const QString &v)
{
    // For values that go through no Exec quoting: the pairs unescapeValue() left are halved here,
    // so a\\b ends as a\b.
    QString s = unescapeValue(v);
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return s;
}

QStringList listValue(const QString &v)
{
    QStringList out;
    for (const QString &p : plainValue(v).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

// Splits an Exec line into words: blanks separate, double quotes group; inside quotes a
// backslash escapes ", `, $ and \. None when a quote is left open.
std::optional<QStringList> splitExec(const QString &line)
{
    QStringList words;
    QString cur;
    // inWord is kept apart from cur being empty, so that "" still yields an (empty) word. Quotes
    // do not end a word: a "b c"d gives the two words a and b cd.
    bool inWord = false, quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                cur += line[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord) {
                words << cur;
                cur.clear();
                inWord = false;
            }
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            cur += line[++i];
            inWord = true;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << cur;
    return words;
}

QString asLocalFile(const QString &t)
{
    const QUrl u(t);
    if (u.isLocalFile())
        return u.toLocalFile();
    return t;
}

QString asUrl(const QString &t)
{
    const QUrl u(t);
    // A scheme of one letter is taken for a drive letter, as in C:/x, and the text is treated as a
    // path.
    if (!u.scheme().isEmpty() && u.scheme().size() > 1)
        return t;
    return QUrl::fromLocalFile(t).toString(QUrl::FullyEncoded);
}

} // namespace

std::optional<DesktopApplication> DesktopEntryParser::parseFile(const QString &path, const QString &id,
                                                                const QString &locale)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto app = parseText(QString::fromUtf8(f.readAll()), id, locale);
    // parseText() knows no path, so it is filled in here; the %k field code needs it.
    if (app)
        app->filePath = path;
    return app;
}

std::optional<DesktopApplication> DesktopEntryParser::parseText(const QString &text, const QString &id,
                                                                const QString &localeName)
{
    const QString locale = localeName.isEmpty() ? QLocale().name() : localeName; // "zh_CN"
    const QString lang = locale.section(QLatin1Char('_'), 0, 0);
    bool inEntry = false, sawEntry = false;
    QString type, name, nameLocale, nameLang;
    DesktopApplication app;
    app.id = id;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            // Remembered separately, because a later group turns inEntry off again. Keys of such
            // groups are skipped, so the Name or Exec of an extra action cannot overwrite the main
            // one.
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        // Only the first equals sign separates, so Exec=env A=b prog keeps its value whole. A line
        // without one, or with nothing before it, is ignored.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated key overwrites the earlier value, except NoDisplay and Hidden: they share one
        // flag, which stays set once either is true.
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            name = plainValue(value);
        else if (key == QLatin1String("Name[") + locale + QLatin1Char(']'))
            nameLocale = plainValue(value);
        else if (key == QLatin1String("Name[") + lang + QLatin1Char(']'))
            nameLang = plainValue(value);
        else if (key == QLatin1String("Icon"))
            app.iconName = plainValue(value);
        else if (key == QLatin1String("Exec"))
            app.exec = unescapeValue(value);
        else if (key == QLatin1String("StartupWMClass"))
            app.startupWMClass = plainValue(value);
        else if (key == QLatin1String("Categories"))
            app.categories = listValue(value);
        else if (key == QLatin1String("MimeType"))
            app.mimeTypes = listValue(value);
        else if (key == QLatin1String("NoDisplay") || key == QLatin1String("Hidden"))
            app.noDisplay = app.noDisplay || value == QLatin1String("true");
        else if (key == QLatin1String("Terminal"))
            app.terminal = value == QLatin1String("true");
    }
    if (!sawEntry || type != QLatin1String("Application"))
        return std::nullopt;
    // Best match first: for zh_CN that is Name[zh_CN], then Name[zh], then the plain Name,
    // wherever they stand in the file. The id is the last resort, so name is empty only if the id
    // is.
    app.name = !nameLocale.isEmpty() ? nameLocale : !nameLang.isEmpty() ? nameLang : name;
    if (app.name.isEmpty())
        app.name = id;
    return app;
}

std::optional<QStringList> DesktopEntryParser::execArguments(const DesktopApplication &app,
                                                             const QStringList &targets)
{
    const auto words = splitExec(app.exec);
    if (!words || words->isEmpty())
        return std::nullopt;
    QStringList args;
    for (const QString &w : *words) {
        // Field codes that stand alone expand to whole arguments.
        if (w == QLatin1String("%F")) {
            for (const QString &t : targets)
                args << asLocalFile(t);
            continue;
        }
        if (w == QLatin1String("%U")) {
            for (const QString &t : targets)
                args << asUrl(t);
            continue;
        }
        if (w == QLatin1String("%i")) {
            if (!app.iconName.isEmpty())
                args << QStringLiteral("--icon") << app.iconName;
            continue;
        }
        QString out;
        bool dropped = false;
        for (int i = 0; i < w.size(); ++i) {
            // A lone percent sign at the end of a word is kept as it is.
            if (w[i] != QLatin1Char('%') || i + 1 >= w.size()) {
                out += w[i];
                continue;
            }
            const QChar code = w[++i];
            if (code != QLatin1Char('%'))
                dropped = true; // a field code: a word left empty by it disappears
            switch (code.unicode()) {
            case '%': out += QLatin1Char('%'); break;
            // The single-target codes take the first target and ignore the others; without targets
            // they add nothing.
            case 'f': if (!targets.isEmpty()) out += asLocalFile(targets.first()); break;
            case 'u': if (!targets.isEmpty()) out += asUrl(targets.first()); break;
            case 'c': out += app.name; break;
            case 'k': out += app.filePath; break;
            default: break; // %F/%U inside a word, and the deprecated codes, expand to nothing
            }
        }
        // Without targets, %f alone vanishes while --file=%f stays as --file=. A word written as
        // "" had no field code and is passed on as an empty argument.
        if (dropped && out.isEmpty())
            continue;
        args << out;
    }
    // The first argument is the program to start, so it may not be missing or empty.
    if (args.isEmpty() || args.first().isEmpty())
        return std::nullopt;
    return args;
}
