// User journey: the program started from a working folder with a relative
// XDG_CONFIG_HOME, which the base-directory rules say to ignore. Its own settings go to
// ~/.config, and so does what Qt's file dialog keeps: opening and closing the preset import
// dialog writes nothing below the working folder, and the dialog's settings file is the
// owner's alone, as every file the program writes.
#include "JourneyDesktop.h"

#include "app/AppDelegate.h"
#include "app/UserManualWindowController.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace {

int mode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class JourneyRelativeXdg : public JourneyDesktop
{
};

} // namespace

TEST_F(JourneyRelativeXdg, AFileDialogWritesNothingBelowTheWorkingFolder)
{
    const QString work = home.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(work));
    programWorkingDirectory = work;
    programEnvironment = {{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relconf")}};
    // The manual as already read, in the settings file where the program looks now.
    const QString settings = home.path() + "/.config/Kestavon/Kestavon.conf";
    {
        QSettings s(settings, QSettings::IniFormat);
        s.setValue(QString::fromLatin1(AppDelegate::ManualSeenVersionKey), UserManualWindowController::ManualVersion);
    }
    ASSERT_TRUE(startDesktop({1600, 1000}, true));
    ASSERT_TRUE(startProgram());
    ASSERT_FALSE(waitForWindow(QStringLiteral("^Kestavon$"), 20000).isEmpty());
    ASSERT_TRUE(waitForControl(QStringLiteral("轮盘扇区"), {}, {}, 20000).has_value());

    ASSERT_TRUE(clickControl(QStringLiteral("导入预设"), QStringLiteral("push button")));
    const QString panel = waitForWindow(QStringLiteral("^导入预设$"), 15000);
    ASSERT_FALSE(panel.isEmpty()) << "no file dialog";
    xdo({"windowactivate", "--sync", panel});
    key({"Escape"});
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^导入预设$")).isEmpty(); }, 10000));

    // Closing the dialog wrote its settings: in ~/.config, 0600.
    const QString dialogSettings = home.path() + "/.config/QtProject.conf";
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(dialogSettings).size() > 0; }, 10000))
        << "the dialog kept its settings elsewhere";
    EXPECT_EQ(mode(dialogSettings), 0600);
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "written below the working folder: "
        << QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(settings));
    EXPECT_TRUE(stopProgram());
}
