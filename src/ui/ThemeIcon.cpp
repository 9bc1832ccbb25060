#include "ui/ThemeIcon.h"

#include <QFileInfo>

namespace ThemeIcon {

namespace {
const QString installedTheme = QStringLiteral("Adwaita");

bool isInstalled(const QString &theme)
{
    const QStringList roots = QIcon::themeSearchPaths();
    for (const QString &root : roots)
        if (QFileInfo::exists(root + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}
} // namespace

void useInstalledThemeWhenNoneIsSet()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QStringLiteral("hicolor"))
        return;
    if (isInstalled(installedTheme))
        QIcon::setThemeName(installedTheme);
}

QIcon named(const QString &name)
{
    useInstalledThemeWhenNoneIsSet();
    return QIcon::fromTheme(name);
}

} // namespace ThemeIcon
