#pragma once
// ApplicationCatalogue from the XDG .desktop files of $XDG_DATA_HOME/applications and
// $XDG_DATA_DIRS/*/applications (the first file of an id wins; subfolders give ids with
// "-"). Read once at construction and on reload().

#include "platform/ApplicationCatalogue.h"

#include <QHash>
#include <QStringList>

class XdgApplicationCatalogue : public ApplicationCatalogue
{
public:
    // dataDirs: the base folders in priority order; empty means the XDG environment.
    explicit XdgApplicationCatalogue(const QStringList &dataDirs = {}, const QString &locale = {});

    QList<DesktopApplication> applications() const override;
    std::optional<DesktopApplication> find(const QString &id) const override;
    QString applicationIdForWindowClass(const QString &instance, const QString &windowClass) const override;
    QIcon icon(const QString &id) const override;
    void reload() override;

    // The XDG data folders from the environment, in priority order.
    static QStringList environmentDataDirs();
    // The applications folders the catalogue reads (whether they exist or not).
    static QStringList applicationFolders(const QStringList &dataDirs = {});

private:
    QStringList m_dataDirs;
    QString m_locale;
    QHash<QString, DesktopApplication> m_apps;
};
