#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/WheelWakeSettings.h"

#include "ModelFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace modeltest;

namespace {

const QByteArray kOlder = WheelWakeSettings().encoded();
const QByteArray kNewer = [] {
    WheelWakeSettings s;
    s.mouseButton = WheelMouseButton::sideForward;
    return s.encoded();
}();

} // namespace

// A primary file that is there but cannot be read may hold the newest settings; the
// recovery from the backup copy must not write over it. It keeps it under the name of
// a preserved corrupt copy, whatever made the read fail.
TEST(ReviewStore, RecoveryKeepsAPrimaryThatCouldNotBeRead)
{
    enum class How { injectedReadError, noPermission, danglingLink };
    for (How how : {How::injectedReadError, How::noPermission, How::danglingLink}) {
        if (how == How::noPermission && ::geteuid() == 0)
            continue; // root reads every file
        QTemporaryDir tmp;
        const QString path = tmp.filePath("wake-settings.json");
        const QString backup = path + ".backup";
        AtomicFileStore store;
        writeFile(backup, kOlder);
        if (how == How::danglingLink) {
            ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere.json"), path));
        } else {
            writeFile(path, kNewer);
        }
        if (how == How::noPermission)
            ::chmod(QFile::encodeName(path).constData(), 0);
        if (how == How::injectedReadError) {
            store.setFaultInjector([path](AtomicFileStore::Step step, const QString &p) -> std::optional<FileError> {
                if (step == AtomicFileStore::Step::read && p == path)
                    return FileError(FileError::Operation::read, p, EIO);
                return std::nullopt;
            });
        }

        const auto r = store.loadWakeSettings(path, backup);
        ASSERT_TRUE(r.ok()) << int(how);
        EXPECT_EQ(r.value().source, AtomicFileLoadSource::restoredBackup);
        EXPECT_EQ(readFile(backup), kOlder);
        ASSERT_TRUE(r.value().preservedCorruptURL) << int(how);
        const QString kept = *r.value().preservedCorruptURL;
        EXPECT_TRUE(QFileInfo(kept).fileName().contains(
            QRegularExpression("^wake-settings\\.corrupt-[0-9A-F-]{36}\\.json$")));
        if (how == How::danglingLink) {
            EXPECT_EQ(QFileInfo(kept).symLinkTarget(), tmp.filePath("elsewhere.json"));
        } else {
            ::chmod(QFile::encodeName(kept).constData(), 0600);
            EXPECT_EQ(readFile(kept), kNewer) << int(how);
        }
        store.setFaultInjector({});
        EXPECT_EQ(readFile(path), kOlder);
        EXPECT_TRUE(entries(tmp.path()).filter(QRegularExpression("\\.tmp-")).isEmpty());
    }
}

// When the unreadable file cannot be moved aside, nothing is overwritten and the
// failure is reported.
TEST(ReviewStore, RecoveryThatCannotKeepTheUnreadablePrimaryChangesNothing)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("config.json");
    writeFile(path, kNewer);
    writeFile(path + ".backup", kOlder);
    AtomicFileStore store;
    store.setFaultInjector([path](AtomicFileStore::Step step, const QString &p) -> std::optional<FileError> {
        if (step == AtomicFileStore::Step::read && p == path)
            return FileError(FileError::Operation::read, p, EIO);
        if (step == AtomicFileStore::Step::rename)
            return FileError(FileError::Operation::replace, p, EACCES);
        return std::nullopt;
    });
    const QStringList before = entries(tmp.path());
    const auto r = store.loadWakeSettings(path, path + ".backup");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), AtomicFileStoreError::Kind::recoveryFailed);
    EXPECT_EQ(entries(tmp.path()), before);
    store.setFaultInjector({});
    EXPECT_EQ(readFile(path), kNewer);
}

// A file that neither it nor its backup copy could be read from is left in place at
// start-up; the saves that follow must not push its bytes out either: before the
// first write over it, both are kept as preserved corrupt copies.
TEST(ReviewStore, SavesAfterAnUnreadableLoadKeepTheDamagedBytes)
{
    const struct {
        const char *file;
        std::function<void(ConfigStore &)> save;
    } cases[] = {
        {"config.json",
         [](ConfigStore &s) {
             AppConfiguration c = s.defaultConfiguration();
             c.wheelEnabled = !c.wheelEnabled;
             EXPECT_TRUE(s.saveConfiguration(c, ProfileSelection::defaultProfile()).isNull());
         }},
        {"app-profiles.json",
         [](ConfigStore &s) {
             static int n = 0;
             s.addAppProfile(QStringLiteral("org.example.app%1").arg(++n), QStringLiteral("应用"));
         }},
    };
    for (const auto &c : cases) {
        QTemporaryDir tmp;
        const QString data = tmp.path() + "/Kestavon";
        const QString file = data + "/" + c.file;
        writeFile(file, "{\"damaged\": 用户的数据");
        writeFile(file + ".backup", "{\"older\": 也坏了");
        AtomicFileStore files;
        ConfigStore store(KestavonPaths(tmp.path()), &files);
        EXPECT_EQ(readFile(file), QByteArray("{\"damaged\": 用户的数据")) << c.file;
        c.save(store);
        c.save(store);
        c.save(store);
        QList<QByteArray> kept;
        for (const QString &name : entries(data).filter(QRegularExpression("\\.corrupt-")))
            kept.append(*readFile(data + "/" + name));
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, (QList<QByteArray>{"{\"damaged\": 用户的数据", "{\"older\": 也坏了"})) << c.file;
        EXPECT_NE(readFile(file), QByteArray("{\"damaged\": 用户的数据")) << "the saves did happen";
    }
}
