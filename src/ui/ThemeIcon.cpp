#include "ui/ThemeIcon.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>

namespace ThemeIcon {

namespace {
const QString installedTheme = QStringLiteral("Adwaita");

bool holdsTheme(const QString &root, const QString &theme)
{
    return QFileInfo::exists(root + QLatin1Char('/') + theme + QStringLiteral("/index.theme"));
}
} // namespace

void useInstalledThemeWhenNoneIsSet()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QStringLiteral("hicolor"))
        return;
    // A platform without a theme may name no folders to look in either: the icon folders
    // of the XDG data directories are where the installed themes are.
    QStringList roots = QIcon::themeSearchPaths();
    bool found = false;
    for (const QString &root : std::as_const(roots))
        found = found || holdsTheme(root, installedTheme);
    if (!found) {
        const QStringList data = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        for (const QString &dir : data) {
            const QString root = dir + QStringLiteral("/icons");
            if (!roots.contains(root) && holdsTheme(root, installedTheme)) {
                roots.append(root);
                found = true;
            }
        }
        if (found)
            QIcon::setThemeSearchPaths(roots);
    }
    if (found)
        QIcon::setThemeName(installedTheme);
}

QIcon named(const QString &name)
{
    // Once: without an installed theme the search would look at the disk for every icon.
    static const bool themeChosen = (useInstalledThemeWhenNoneIsSet(), true);
    Q_UNUSED(themeChosen);
    return QIcon::fromTheme(name);
}

QIcon tinted(const QString &name, const QColor &colour, int size)
{
    const QIcon source = named(name);
    if (source.isNull())
        return source;
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap = source.pixmap(QSize(size, size) * scale);
        if (pixmap.isNull())
            continue;
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), colour);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace ThemeIcon
