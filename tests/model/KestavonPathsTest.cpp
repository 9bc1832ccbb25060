/*
 * Checks where the program keeps its data folder and its small settings, and with which
 * permissions. The tests build a situation below temporary folders or in the environment, ask
 * KestavonPaths or UserDefaults for a path, and then look at the disk. Environment variables, the
 * current folder and the umask belong to the whole process, so each test that changes one puts it
 * back, the variables through EnvironmentScope.
 */
#include "model/KestavonPaths.h"
#include "model/UserDefaults.h"

#include "ModelFiles.h"

#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace modeltest;

TEST(KestavonPaths, LegacyFoldersAreAdoptedOnlyUntilTheProductFolderExists)
{
    const struct {
        bool quennet;
        bool lumbrisk;
        bool kestavonFile; // a plain file named "Kestavon"
        bool kestavonFolder;
        const char *adopted; // whose marker ends up inside the product folder
    } cases[] = {
        {false, false, false, false, nullptr},
        {true, true, false, false, "Quennet"},
        {false, true, false, false, "Lumbrisk"},
        {true, true, false, true, nullptr},
        {true, false, true, false, nullptr},
    };
    for (const auto &c : cases) {
        QTemporaryDir base;
        // The base folder is passed in, so the adoption of old folders plays out inside the
        // temporary folder.
        const QString b = base.path();
        if (c.quennet)
            writeFile(b + "/Quennet/marker", "Quennet");
        if (c.lumbrisk)
            writeFile(b + "/Lumbrisk/marker", "Lumbrisk");
        if (c.kestavonFile)
            writeFile(b + "/Kestavon", "file");
        if (c.kestavonFolder)
            QDir().mkpath(b + "/Kestavon");
        const KestavonPaths paths(b);
        const QString dir = paths.applicationSupportDirectory();
        EXPECT_EQ(dir, b + "/Kestavon");
        // A plain file in the product folder's place is left alone with its bytes, and the old
        // folder is not adopted either. The path is returned all the same, and the folder checks
        // further down would not apply, hence the continue.
        if (c.kestavonFile) {
            EXPECT_EQ(readFile(dir), QByteArray("file"));
            EXPECT_TRUE(QFileInfo::exists(b + "/Quennet/marker"));
            continue;
        }
        EXPECT_TRUE(QFileInfo(dir).isDir());
        // Holds also for the row whose folder existed beforehand: mkpath made that one with
        // whatever the umask allows, so the call has to narrow it to the owner.
        EXPECT_EQ(mode(dir), 0700);
        if (c.adopted) {
            EXPECT_EQ(readFile(dir + "/marker"), QByteArray(c.adopted));
            // The old folder is moved, not copied, so its former name must be gone.
            EXPECT_FALSE(QFileInfo::exists(b + "/" + c.adopted));
        } else {
            EXPECT_FALSE(QFileInfo::exists(dir + "/marker"));
        }
        // With both old folders present, Quennet goes first and Lumbrisk is not merged into it.
        if (c.quennet && c.lumbrisk && c.adopted) {
            EXPECT_TRUE(QFileInfo::exists(b + "/Lumbrisk/marker")); // left in place
        }
        // Where Lumbrisk was left behind, a second call could be tempted to adopt it too; the
        // unchanged listing shows that an existing product folder ends the adoption.
        const QStringList before = entries(b);
        EXPECT_EQ(paths.applicationSupportDirectory(), dir); // a second call changes nothing
        EXPECT_EQ(entries(b), before);
    }
}

TEST(KestavonPaths, FollowsXdgDataHome)
{
    // The test run has to be started with its data folder below the temporary folder, or the last
    // check of this test fails.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(KestavonPaths().applicationSupportDirectory(), data + "/Kestavon");
    EXPECT_TRUE(data.startsWith(QDir::tempPath()));
}

namespace {

// Sets environment variables for one scope and puts the old values back.
class EnvironmentScope
{
public:
    void set(const char *name, const QByteArray &value)
    {
        // Only the first set of a name records the old value. With A in place, setting B and then
        // C still restores A. An unset variable is kept as nullopt, since qgetenv alone gives an
        // empty array both for unset and for empty.
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    ~EnvironmentScope()
    {
        // A variable that was unset before is removed again instead of being left behind empty.
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace

// The base-directory rules ignore a relative value: the default below the home folder
// holds, for the data folder and for the small settings alike. An absolute one is taken.
TEST(KestavonPaths, RelativeXdgFoldersAreIgnored)
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QString h = home.path();
    const QString previousDirectory = QDir::currentPath();
    // The current folder becomes an empty one, so a relative path that was followed by mistake
    // would leave an entry there for the check at the end.
    QDir::setCurrent(elsewhere.path());
    const struct {
        const char *dataHome;
        const char *configHome;
        QString data;   // the data folder
        QString config; // the small settings' file
    } cases[] = {
        {"relative/data", "relative/config", h + "/.local/share/Kestavon", h + "/.config/Kestavon/Kestavon.conf"},
        {"./data", ".config", h + "/.local/share/Kestavon", h + "/.config/Kestavon/Kestavon.conf"},
        {"", "", h + "/.local/share/Kestavon", h + "/.config/Kestavon/Kestavon.conf"},
        {"/abs/data", "/abs/config", "/abs/data/Kestavon", "/abs/config/Kestavon/Kestavon.conf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dataHome);
        // Declared inside the loop, so each row starts from the original environment.
        EnvironmentScope env;
        env.set("HOME", QFile::encodeName(h));
        env.set("XDG_DATA_HOME", c.dataHome);
        env.set("XDG_CONFIG_HOME", c.configHome);
        // The absolute row is checked only by its path, because applicationSupportDirectory()
        // makes the folder and /abs lies outside the temporary folders.
        EXPECT_EQ(KestavonPaths().applicationSupportBase() + "/Kestavon", c.data);
        EXPECT_EQ(UserDefaults::standardFilePath(), c.config);
        if (!QString::fromUtf8(c.dataHome).startsWith('/')) {
            EXPECT_EQ(KestavonPaths().applicationSupportDirectory(), c.data);
            EXPECT_TRUE(QFileInfo(c.data).isDir());
        }
    }
    // Hidden entries are listed too, because the row with ".config" would leave a folder with a
    // leading dot.
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing is made below the current folder";
    QDir::setCurrent(previousDirectory);
}

// The process drops relative XDG values before Qt reads them, so Qt's own files follow
// the same rule as ours; absolute values, and the absolute entries of the folder lists,
// stay as they are.
TEST(KestavonPaths, RelativeXdgValuesLeaveTheEnvironment)
{
    QTemporaryDir home;
    const QString h = home.path();
    // A list variable loses its relative entries and keeps the absolute ones in their order: of
    // "share:/usr/share:rel/share:/usr/local/share" two remain. When none remains, as for
    // "etc:xdg", the variable is unset and not left empty.
    const struct {
        const char *variable;
        const char *value;
        std::optional<QByteArray> after; // nullopt: unset
    } cases[] = {
        {"XDG_CONFIG_HOME", "relconf", std::nullopt},
        {"XDG_DATA_HOME", "./data", std::nullopt},
        {"XDG_CACHE_HOME", "cache", std::nullopt},
        {"XDG_STATE_HOME", "../state", std::nullopt},
        {"XDG_RUNTIME_DIR", "run", std::nullopt},
        {"XDG_CONFIG_HOME", "/abs/config", QByteArray("/abs/config")},
        {"XDG_RUNTIME_DIR", "/run/user/1000", QByteArray("/run/user/1000")},
        {"XDG_DATA_DIRS", "share:/usr/share:rel/share:/usr/local/share", QByteArray("/usr/share:/usr/local/share")},
        {"XDG_CONFIG_DIRS", "etc:xdg", std::nullopt},
        {"XDG_CONFIG_DIRS", "/etc/xdg", QByteArray("/etc/xdg")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        EnvironmentScope env;
        env.set("HOME", QFile::encodeName(h));
        env.set(c.variable, c.value);
        KestavonPaths::ignoreRelativeXdgVariables();
        // Whether the variable is set is checked apart from its value, because qgetenv cannot tell
        // unset from empty.
        EXPECT_EQ(qEnvironmentVariableIsSet(c.variable), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(qgetenv(c.variable), *c.after);
        }
    }
    // Qt's settings folder (where a file dialog keeps its settings) is then ours.
    EnvironmentScope env;
    env.set("HOME", QFile::encodeName(h));
    env.set("XDG_CONFIG_HOME", "relconf");
    KestavonPaths::ignoreRelativeXdgVariables();
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
              KestavonPaths::xdgBaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")));
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), h + "/.config");
}

// The folders made for the small settings, $XDG_CONFIG_HOME itself included, are the
// owner's alone, whatever the umask.
TEST(KestavonPaths, MissingSettingsFoldersAreMadeOwnerOnly)
{
    QTemporaryDir tmp;
    // With a umask of 0 nothing is masked out, so owner-only modes can come only from the code
    // that makes the folders and the file.
    const mode_t previous = ::umask(0);
    const QString config = tmp.path() + "/missing/config";
    // The caller owns the opened settings and deletes them at once; only what they left on disk
    // matters here.
    delete UserDefaults::open(config + "/Kestavon/Kestavon.conf");
    ::umask(previous);
    // mode() gives -1 for a path that does not exist, so a folder that was never made fails here
    // as well.
    for (const QString &folder : {tmp.path() + "/missing", config, config + "/Kestavon"})
        EXPECT_EQ(mode(folder), 0700) << folder.toStdString();
    EXPECT_EQ(mode(config + "/Kestavon/Kestavon.conf"), 0600);
}
