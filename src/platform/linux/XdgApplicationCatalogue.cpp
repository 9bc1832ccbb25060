/*
 * Builds an in-memory table of desktop applications from the .desktop files below a list of data
 * folders, and answers lookups from that table. The constructor fills it through reload(), which
 * walks the folders in priority order. The lookups do not walk them again, so an added or changed
 * file shows up only after another reload(). The table is a hash without a stable order, so the
 * list and the window match settle ties by id.
 */
#include "platform/linux/XdgApplicationCatalogue.h"

#include "model/KestavonPaths.h"
#include "platform/linux/DesktopEntryParser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

XdgApplicationCatalogue::XdgApplicationCatalogue(const QStringList &dataDirs, const QString &locale)
    : m_dataDirs(dataDirs), m_locale(locale)
{
    // A virtual call inside a constructor runs this class's own reload(), not an override further
    // down.
    reload();
}

QStringList XdgApplicationCatalogue::environmentDataDirs()
{
    QStringList dirs;
    dirs << KestavonPaths::xdgBaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
    QString rest = qEnvironmentVariable("XDG_DATA_DIRS");
    // An unset and an empty variable both get the standard folders.
    if (rest.isEmpty())
        rest = QStringLiteral("/usr/local/share:/usr/share");
    // Duplicates are compared as plain text, so /usr/share and /usr/share/ both stay; reload()
    // then finds only ids it has already seen in the second one.
    for (const QString &d : rest.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d) && !dirs.contains(d)) // a relative entry is ignored
            dirs << d;
    return dirs;
}

QStringList XdgApplicationCatalogue::applicationFolders(const QStringList &dataDirs)
{
    QStringList folders;
    // With no folders given, the environment is read afresh, so each reload() follows its current
    // value.
    for (const QString &base : dataDirs.isEmpty() ? environmentDataDirs() : dataDirs)
        folders << QDir::cleanPath(QDir(base).absoluteFilePath(QStringLiteral("applications")));
    return folders;
}

void XdgApplicationCatalogue::reload()
{
    m_apps.clear();
    QSet<QString> seen; // ids decided by a folder of higher priority (also when hidden)
    for (const QString &appsDir : applicationFolders(m_dataDirs)) {
        QDirIterator it(appsDir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The subfolder becomes part of the id: kde/konsole.desktop is cut to kde/konsole and
            // ends as kde-konsole.
            QString rel = QDir(appsDir).relativeFilePath(path);
            rel.chop(8); // ".desktop"
            const QString id = rel.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before parsing, so a file that yields no application still masks the same id
            // in later folders.
            seen.insert(id);
            if (auto app = DesktopEntryParser::parseFile(path, id, m_locale))
                m_apps.insert(id, *app);
        }
    }
}

QList<DesktopApplication> XdgApplicationCatalogue::applications() const
{
    QList<DesktopApplication> shown;
    for (const auto &a : m_apps)
        if (!a.noDisplay)
            shown << a;
    std::sort(shown.begin(), shown.end(), [](const DesktopApplication &l, const DesktopApplication &r) {
        const int c = l.name.toLower().localeAwareCompare(r.name.toLower());
        return c != 0 ? c < 0 : l.id < r.id;
    });
    return shown;
}

std::optional<DesktopApplication> XdgApplicationCatalogue::find(const QString &id) const
{
    auto it = m_apps.constFind(id);
    if (it == m_apps.constEnd())
        return std::nullopt;
    return *it;
}

QString XdgApplicationCatalogue::applicationIdForWindowClass(const QString &instance,
                                                             const QString &windowClass) const
{
    // The window class is tried before the instance; the same word in another case is not tried
    // twice.
    QStringList names;
    for (const QString &n : {windowClass, instance})
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names << n;
    if (names.isEmpty())
        return {};
    // Rules from the most to the least specific; within a rule shown applications win, then
    // the smaller id, so the answer never depends on hash order.
    using Rule = bool (*)(const DesktopApplication &, const QString &);
    const Rule rules[] = {
        [](const DesktopApplication &a, const QString &n) {
            return a.startupWMClass.compare(n, Qt::CaseInsensitive) == 0;
        },
        [](const DesktopApplication &a, const QString &n) { return a.id.compare(n, Qt::CaseInsensitive) == 0; },
        [](const DesktopApplication &a, const QString &n) {
            // Compares the last dotted part, so org.gnome.Nautilus matches the window name
            // nautilus.
            return a.id.section(QLatin1Char('.'), -1).compare(n, Qt::CaseInsensitive) == 0;
        },
        [](const DesktopApplication &a, const QString &n) {
            const auto args = DesktopEntryParser::execArguments(a);
            return args && QFileInfo(args->first()).fileName().compare(n, Qt::CaseInsensitive) == 0;
        },
    };
    // Rules form the outer loop: a startupWMClass match on the instance beats an id match on the
    // window class.
    for (Rule rule : rules) {
        for (const QString &n : names) {
            const DesktopApplication *best = nullptr;
            for (const auto &a : m_apps) {
                if (!rule(a, n))
                    continue;
                if (!best || (best->noDisplay && !a.noDisplay)
                    || (best->noDisplay == a.noDisplay && a.id < best->id))
                    best = &a;
            }
            if (best)
                return best->id;
        }
    }
    // Without a match the raw window name is returned, which find() may not know.
    return windowClass.isEmpty() ? instance : windowClass;
}

QIcon XdgApplicationCatalogue::icon(const QString &id) const
{
    const QIcon fallback = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    auto app = find(id);
    if (!app || app->iconName.isEmpty())
        return fallback;
    // An absolute path is loaded directly; anything else is a name for the icon theme.
    if (QFileInfo(app->iconName).isAbsolute())
        return QFileInfo::exists(app->iconName) ? QIcon(app->iconName) : fallback;
    return QIcon::fromTheme(app->iconName, fallback);
}
