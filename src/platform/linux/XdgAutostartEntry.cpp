/*
 * Writes and reads the text of an autostart entry, leaving the entry file itself to the caller.
 * fileText() builds the Exec value in two layers, the quoting of execLine() and then the string
 * escapes, and execArguments() takes them off in reverse order. classify() joins the reading
 * steps: it picks out the keys, splits Exec into words, finds the program they start and compares
 * it with the given path. Whatever form execLine() writes must be understood by startedProgram(),
 * or classify() calls our own entry foreign.
 */
#include "platform/linux/XdgAutostartEntry.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The keys of the [Desktop Entry] group that decide what the file does, raw.
struct EntryKeys
{
    bool sawEntry = false;
    QString type;
    QString exec;
    bool hidden = false;
    bool gnomeDisabled = false;
};

// Scans line by line without rejecting anything: unknown keys and odd lines are skipped, and a
// repeated key keeps its last value. Trimming also removes the carriage return of files with CRLF
// line ends.
EntryKeys readEntryKeys(const QString &text)
{
    EntryKeys keys;
    bool inEntry = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            keys.sawEntry = keys.sawEntry || inEntry;
            continue;
        }
        // Other groups, such as desktop actions, can have an Exec of their own, which must not
        // replace the main one.
        if (!inEntry)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Keys and values are matched exactly: Hidden=True does not set hidden, since only the
        // lower-case word counts.
        if (key == QLatin1String("Type"))
            keys.type = value;
        else if (key == QLatin1String("Exec"))
            keys.exec = value;
        else if (key == QLatin1String("Hidden"))
            keys.hidden = value == QLatin1String("true");
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            keys.gnomeDisabled = value == QLatin1String("false");
    }
    return keys;
}

bool samePath(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Canonical paths resolve symbolic links, so an entry that names a link to the program still
    // matches. They are empty for a missing file, hence the check: two different missing paths
    // must not count as equal.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

QString XdgAutostartEntry::quoteExecArgument(const QString &argument)
{
    QString out;
    out.reserve(argument.size() + 8);
    out += QLatin1Char('"');
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        case '%':
            out += QLatin1String("%%");
            break;
        default:
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString XdgAutostartEntry::escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString XdgAutostartEntry::execLine(const QString &programPath)
{
    // GLib and systemd look for the first word of Exec before they turn "%%" back into
    // "%", so a program path with "%" would never be found there. Such a path is handed
    // to the shell as its $0 and started from there: never read as a command line or as
    // an assignment (env would take a path with "=" for one), whatever else it holds.
    if (programPath.contains(QLatin1Char('%')))
        return QLatin1String(ShellProgram) + QLatin1Char(' ') + QLatin1String(ShellOption) + QLatin1Char(' ')
               + quoteExecArgument(QLatin1String(ShellStartsArgument)) + QLatin1Char(' ')
               + quoteExecArgument(programPath);
    return quoteExecArgument(programPath);
}

std::optional<QString> XdgAutostartEntry::startedProgram(const QStringList &args)
{
    if (args.isEmpty())
        return std::nullopt;
    // The form this program writes for a path with "%".
    if (args.size() == 4 && args.at(0) == QLatin1String(ShellProgram) && args.at(1) == QLatin1String(ShellOption)
        && args.at(2) == QLatin1String(ShellStartsArgument))
        return args.at(3);
    // env with the path, as earlier versions wrote it: env takes a word with "=" for an
    // assignment, so such an entry never started the program.
    if (args.first() == QLatin1String(EnvProgram) && args.size() > 1) {
        if (args.at(1).contains(QLatin1Char('=')))
            return std::nullopt;
        return args.at(1);
    }
    // An env without a further word also ends here and counts as the program itself.
    return args.first();
}

QByteArray XdgAutostartEntry::fileText(const QString &programPath)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=Kestavon\n");
    text += QStringLiteral("Comment=在光标下唤出自定义动作轮盘\n");
    // The quoting comes first and its backslashes are then escaped: /opt/a$b is quoted as
    // "/opt/a\$b" and stored as "/opt/a\\$b". In the other order a reader would undo the wrong
    // layer first.
    text += QLatin1String("Exec=") + escapeValue(execLine(programPath)) + QLatin1Char('\n');
    text += QLatin1String("Icon=kestavon\n");
    text += QLatin1String("Terminal=false\n");
    text += QLatin1String("StartupNotify=false\n");
    text += QLatin1String("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<QString> XdgAutostartEntry::unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end has none, which makes the
        // value malformed.
        if (++i >= value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt; // not an escape of a string value
        }
    }
    return out;
}

// Walks the unescaped line once with two flags. quoted tells whether blanks belong to the word,
// and inWord tells whether a word has begun, so that "" yields an empty word while a run of blanks
// yields none. An empty value gives an empty list, not a failure.
std::optional<QStringList> XdgAutostartEntry::execArguments(const QString &execValue)
{
    const auto line = unescapeValue(execValue);
    if (!line)
        return std::nullopt;
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    const auto endWord = [&] {
        // "%%" is reduced only once the word is complete. A single "%", as in the field code %U,
        // stays as it is.
        if (inWord)
            words << word.replace(QLatin1String("%%"), QLatin1String("%"));
        word.clear();
        inWord = false;
    };
    for (int i = 0; i < line->size(); ++i) {
        const QChar c = line->at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (++i >= line->size())
                    return std::nullopt;
                // Inside quotes \$ becomes $, while a backslash before another character, such as
                // x, is kept, giving \x.
                const QChar next = line->at(i);
                // Only these four are escaped inside quotes; other backslashes are literal.
                if (!QStringView(u"\"`$\\").contains(next))
                    word += c;
                word += next;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote may also open in the middle of a word: a"b c"d is the single word ab cd.
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote that is never closed makes the whole value malformed, so no partial words are
    // returned.
    if (quoted)
        return std::nullopt;
    // The last word has no blank after it to end it.
    endWord();
    return words;
}

XdgAutostartEntry::State XdgAutostartEntry::classify(const QByteArray &bytes, const QString &programPath)
{
    const EntryKeys keys = readEntryKeys(QString::fromUtf8(bytes));
    if (!keys.sawEntry || keys.type != QLatin1String("Application") || programPath.isEmpty())
        return State::foreign;
    const auto args = execArguments(keys.exec);
    if (!args)
        return State::foreign;
    const std::optional<QString> started = startedProgram(*args);
    if (!started)
        return State::foreign;
    QString program = *started;
    // findExecutable() returns an empty string for a name it cannot find, which the next check
    // turns into foreign.
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || !samePath(program, programPath))
        return State::foreign;
    // The switches count only once the program has matched, so a hidden entry of another program
    // stays foreign. With both switches set, hidden wins.
    if (keys.hidden)
        return State::hidden;
    if (keys.gnomeDisabled)
        return State::disabled;
    return State::ours;
}
