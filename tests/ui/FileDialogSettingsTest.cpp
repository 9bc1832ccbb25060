#include "ui/FileDialogSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace {

int fileMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// XDG_CONFIG_HOME for one scope.
class ConfigHomeScope
{
public:
    explicit ConfigHomeScope(const QString &path)
        : m_saved(qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME"))
                                                                : std::nullopt)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    ~ConfigHomeScope()
    {
        if (m_saved)
            qputenv("XDG_CONFIG_HOME", *m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<QByteArray> m_saved;
};

} // namespace

// The file dialog's own settings file is made the owner's alone before a dialog writes it,
// whatever the umask, and Qt keeps that mode when it writes the file.
TEST(FileDialogSettings, TheDialogsSettingsFileIsTheOwnersAlone)
{
    QTemporaryDir tmp;
    const QString config = tmp.path() + "/missing/config";
    ConfigHomeScope scope(config);
    ASSERT_EQ(FileDialogSettings::path(), config + "/QtProject.conf");
    const mode_t previous = ::umask(0);
    FileDialogSettings::prepare();
    {
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        ASSERT_EQ(qt.fileName(), FileDialogSettings::path());
        qt.setValue(QStringLiteral("FileDialog/lastVisited"), tmp.path());
    }
    ::umask(previous);
    EXPECT_EQ(fileMode(FileDialogSettings::path()), 0600);
    EXPECT_EQ(fileMode(tmp.path() + "/missing"), 0700);
    EXPECT_EQ(fileMode(config), 0700);
    EXPECT_EQ(QSettings(FileDialogSettings::path(), QSettings::IniFormat).value("FileDialog/lastVisited").toString(),
              tmp.path());

    // A file that is there already is left as it is.
    QFile::setPermissions(FileDialogSettings::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup);
    FileDialogSettings::prepare();
    EXPECT_EQ(fileMode(FileDialogSettings::path()), 0640);
    EXPECT_EQ(QSettings(FileDialogSettings::path(), QSettings::IniFormat).value("FileDialog/lastVisited").toString(),
              tmp.path());
}
