// The data folder under hostile conditions: files that are not regular files, files that
// never end, a disk that fills up in the middle of a recovery or a full-backup restore,
// a restore killed half-way, litter of earlier crashes. Nothing may block, nothing may be
// read without limit, no text of the user may end up nowhere, and every outcome is told.
#include "support/ActionFixtures.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"

#include "HostileFiles.h"
#include "ModelFiles.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/wait.h>

using namespace modeltest;
using hostile::differences;
using hostile::HangGuard;
using hostile::snapshot;
using hostile::someFileHolds;

namespace {

const QUuid kProfileID = QUuid::fromString(QStringLiteral("{6F1C2B1E-3D4A-4B5C-8D9E-0A1B2C3D4E5F}"));

QByteArray encode(const QList<ActionItem> &a)
{
    return JsonFields::encode(ActionItem::listToJson(a));
}
QByteArray encode(const QList<AppProfileBinding> &b)
{
    return JsonFields::encode(AppProfileBinding::listToJson(b));
}

using kvtest::stickyNote;

AppConfiguration switchedOff()
{
    AppConfiguration c = ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration());
    c.wheelEnabled = false;
    return c;
}

WheelWakeSettings sideForward()
{
    WheelWakeSettings s;
    s.mouseButton = WheelMouseButton::sideForward;
    return s;
}

// One data folder with the program's two stores on it.
struct Folder
{
    QTemporaryDir tmp;
    QString base = tmp.path();
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<WakeSettingsStore> wake;

    QString data() const { return base + "/Kestavon"; }
    QString path(const QString &name) const { return data() + "/" + name; }
    QString profileName() const { return "profiles/" + JsonFields::uuidText(kProfileID) + ".json"; }
    void put(const QString &name, const QByteArray &bytes) { writeFile(path(name), bytes); }
    void start()
    {
        wake.reset();
        store = std::make_unique<ConfigStore>(KestavonPaths(base), &files);
        wake = std::make_unique<WakeSettingsStore>(KestavonPaths(base), store.get(), &files);
    }
    void bindProfile()
    {
        put("app-profiles.json",
            encode(QList<AppProfileBinding>{{kProfileID, "org.example.editor", QStringLiteral("编辑器"), true}}));
    }
};

// The ways a data file can be something other than a readable regular file.
enum class Kind { fifo, folder, device, endless };

const char *kindName(Kind k)
{
    switch (k) {
    case Kind::fifo: return "fifo";
    case Kind::folder: return "folder";
    case Kind::device: return "device";
    case Kind::endless: return "endless";
    }
    return "";
}

void makeHostile(Kind kind, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Kind::fifo: ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); break;
    case Kind::folder: ASSERT_TRUE(QDir().mkdir(path)); break;
    case Kind::device: ASSERT_TRUE(QFile::link("/dev/null", path)); break;
    case Kind::endless: ASSERT_TRUE(QFile::link("/dev/zero", path)); break;
    }
}

bool isRegular(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The one file of each data file's kind, with what a good copy of it holds, how a
// test sees that the store took that copy, and a save that writes over the file.
struct DataFile
{
    const char *name;
    std::function<QByteArray()> good;
    std::function<bool(Folder &)> tookGood;
    std::function<void(Folder &)> save;
};

QList<DataFile> dataFiles()
{
    return {
        {"config.json", [] { return switchedOff().encoded(); },
         [](Folder &f) { return !f.store->defaultConfiguration().wheelEnabled; },
         [](Folder &f) {
             AppConfiguration c = f.store->defaultConfiguration();
             c.wheelEnabled = !c.wheelEnabled;
             static_cast<void>(f.store->saveConfiguration(c, ProfileSelection::defaultProfile())); // the files tell
         }},
        {"wake-settings.json", [] { return sideForward().encoded(); },
         [](Folder &f) { return f.wake->settings().mouseButton == WheelMouseButton::sideForward; },
         [](Folder &f) { f.wake->setMouseButton(WheelMouseButton::sideBack); }},
        {"sticky-notes.json", [] { return encode(QList<ActionItem>{stickyNote("保留", "用户的便签")}); },
         [](Folder &f) {
             return f.store->globalStickyNotes().size() == 1
                    && f.store->globalStickyNotes().first().content == QStringLiteral("用户的便签");
         },
         [](Folder &f) {
             static_cast<void>(f.store->updateStickyNote(f.store->globalStickyNotes().first().id, QStringLiteral("新标题"), {}));
         }},
        {"profile", [] { return switchedOff().encoded(); },
         [](Folder &f) { return !f.store->configuration(ProfileSelection::app(kProfileID)).wheelEnabled; },
         [](Folder &f) {
             AppConfiguration c = f.store->configuration(ProfileSelection::app(kProfileID));
             c.wheelEnabled = !c.wheelEnabled;
             static_cast<void>(f.store->saveConfiguration(c, ProfileSelection::app(kProfileID)));
         }},
    };
}

QString fileNameOf(Folder &f, const DataFile &d)
{
    return QString::fromLatin1(d.name) == "profile" ? f.profileName() : QString::fromLatin1(d.name);
}

// Names in the file's folder that keep something of it aside.
QStringList keptAside(const QString &path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    // FIFOs and devices are "system" entries to QDir.
    const QStringList all = QDir(info.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return all.filter(QRegularExpression("^" + QRegularExpression::escape(stem) + "\\.(json\\.)?corrupt-"));
}

} // namespace

// A data file that is a FIFO, a folder, a device or a link to an endless device: the
// start neither blocks nor reads without end; with a good backup copy the store takes
// it and keeps the strange entry aside; without one the user is told, the entry stays
// until the first save, and that save moves it aside instead of failing for good.
TEST(HostileDataFolder, FilesThatAreNotRegularFilesNeverBlockAndAreKeptAside)
{
    HangGuard guard(60);
    hostile::MemoryCap cap(rlim_t(1) << 30);
    for (const DataFile &d : dataFiles()) {
        for (Kind kind : {Kind::fifo, Kind::folder, Kind::device, Kind::endless}) {
            for (bool withBackup : {true, false}) {
                const std::string what = std::string(d.name) + "/" + kindName(kind) + (withBackup ? "/backup" : "");
                Folder f;
                f.bindProfile();
                const QString name = fileNameOf(f, d);
                makeHostile(kind, f.path(name));
                if (withBackup)
                    f.put(name + ".backup", d.good());
                f.start();
                if (withBackup) {
                    EXPECT_TRUE(d.tookGood(f)) << what;
                    EXPECT_TRUE(isRegular(f.path(name))) << what;
                    EXPECT_EQ(keptAside(f.path(name)).size(), 1) << what;
                    EXPECT_TRUE(f.store->persistenceMessage().startsWith(QStringLiteral("已从备份恢复")))
                        << what << " " << f.store->persistenceMessage().toStdString();
                    continue;
                }
                if (QString::fromLatin1(d.name) == "profile")
                    f.store->configuration(ProfileSelection::app(kProfileID));
                EXPECT_FALSE(f.store->persistenceMessage().isNull()) << what << ": the user is told";
                EXPECT_TRUE(f.store->persistenceMessage().contains(QFileInfo(name).fileName()))
                    << what << " " << f.store->persistenceMessage().toStdString();
                EXPECT_FALSE(isRegular(f.path(name))) << what << ": left in place at start";
                f.store->clearPersistenceMessage();
                d.save(f);
                EXPECT_TRUE(isRegular(f.path(name))) << what << ": the save wrote the file";
                EXPECT_EQ(keptAside(f.path(name)).size(), 1) << what << ": the entry was kept aside";
                EXPECT_FALSE(f.store->persistenceMessage().startsWith(QStringLiteral("保存")))
                    << what << " " << f.store->persistenceMessage().toStdString();
            }
        }
    }
}

// A data file far larger than any configuration (a sparse file of 2 GiB) is not read
// whole: it counts as unreadable, its backup copy is taken, and it is kept aside.
TEST(HostileDataFolder, HugeFilesAreNotReadWhole)
{
    HangGuard guard(60);
    hostile::MemoryCap cap(rlim_t(1) << 30);
    for (const DataFile &d : dataFiles()) {
        Folder f;
        f.bindProfile();
        const QString name = fileNameOf(f, d);
        QDir().mkpath(QFileInfo(f.path(name)).path());
        {
            QFile huge(f.path(name));
            ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
            ASSERT_TRUE(huge.resize(qint64(2) << 30));
        }
        f.put(name + ".backup", d.good());
        f.start();
        EXPECT_TRUE(d.tookGood(f)) << d.name;
        EXPECT_TRUE(isRegular(f.path(name))) << d.name;
        EXPECT_EQ(keptAside(f.path(name)).size(), 1) << d.name;
    }
}

// A file that is there but cannot be read (a dangling link, a folder, no permission)
// is not "not created yet": the user is told, and nothing is written over it at start.
TEST(HostileDataFolder, AFileThatExistsButCannotBeReadIsReported)
{
    enum class How { danglingLink, folder, noPermission };
    for (How how : {How::danglingLink, How::folder, How::noPermission}) {
        if (how == How::noPermission && ::geteuid() == 0)
            continue; // root reads every file
        for (const char *name : {"config.json", "sticky-notes.json", "app-profiles.json", "wake-settings.json"}) {
            Folder f;
            const QString path = f.path(name);
            QDir().mkpath(f.data());
            if (how == How::danglingLink)
                ASSERT_TRUE(QFile::link(f.path("elsewhere.json"), path));
            else if (how == How::folder)
                ASSERT_TRUE(QDir().mkdir(path));
            else {
                writeFile(path, "{}");
                ::chmod(QFile::encodeName(path).constData(), 0);
            }
            f.start();
            EXPECT_FALSE(f.store->persistenceMessage().isNull()) << name << " " << int(how);
            EXPECT_TRUE(f.store->persistenceMessage().contains(QString::fromLatin1(name)))
                << name << " " << f.store->persistenceMessage().toStdString();
            EXPECT_FALSE(isRegular(path) && how != How::noPermission) << name;
        }
    }
}

// The recovery at start fails (the disk is full while the damaged file is kept aside):
// the store goes on with defaults. Once space returns, the first save must not push out
// the damaged file nor the good backup copy: both are kept, and the user is told.
TEST(HostileDataFolder, ASaveAfterAFailedRecoveryLosesNothing)
{
    for (const DataFile &d : dataFiles()) {
        Folder f;
        f.bindProfile();
        const QString name = fileNameOf(f, d);
        const QByteArray damaged = "{\"damaged\": \"用户最新的内容";
        const QByteArray good = d.good();
        f.put(name, damaged);
        f.put(name + ".backup", good);
        // No space for any new file while the store starts.
        f.files.setFaultInjector([](AtomicFileStore::Step step, const QString &p) -> std::optional<FileError> {
            if (step == AtomicFileStore::Step::writeTemporary)
                return FileError(FileError::Operation::write, p, ENOSPC);
            return std::nullopt;
        });
        f.start();
        if (QString::fromLatin1(d.name) == "profile")
            f.store->configuration(ProfileSelection::app(kProfileID));
        EXPECT_TRUE(f.store->persistenceMessage().contains(QStringLiteral("失败"))) << d.name;
        f.files.setFaultInjector({});
        f.store->clearPersistenceMessage();

        d.save(f);
        d.save(f);
        EXPECT_TRUE(someFileHolds(f.data(), damaged)) << d.name << ": the damaged bytes are kept";
        // A profile is read again before it is edited: by then its recovery succeeds and
        // the edits start from the backup's content.
        const bool recoveredLater = QString::fromLatin1(d.name) == "profile" && d.tookGood(f);
        EXPECT_TRUE(someFileHolds(f.data(), good) || recoveredLater) << d.name << ": the backup's content is kept";
        EXPECT_FALSE(f.store->persistenceMessage().isNull()) << d.name << ": the user is told";
    }
}

// When keeping the bytes aside fails too, the save writes nothing and says so.
TEST(HostileDataFolder, ASaveThatCannotKeepTheDamagedBytesWritesNothing)
{
    for (const DataFile &d : dataFiles()) {
        Folder f;
        f.bindProfile();
        const QString name = fileNameOf(f, d);
        const QByteArray damaged = "{\"damaged\": \"用户最新的内容";
        f.put(name, damaged);
        f.put(name + ".backup", "{\"older\": 也坏了");
        f.start();
        if (QString::fromLatin1(d.name) == "profile")
            f.store->configuration(ProfileSelection::app(kProfileID));
        // No new file can be made beside the data files, and no name added to them.
        f.files.setFaultInjector([](AtomicFileStore::Step step, const QString &p) -> std::optional<FileError> {
            if (p.contains(".corrupt-") && step != AtomicFileStore::Step::read)
                return FileError(FileError::Operation::write, p, ENOSPC);
            return std::nullopt;
        });
        f.store->clearPersistenceMessage();
        d.save(f);
        EXPECT_EQ(readFile(f.path(name)), damaged) << d.name;
        EXPECT_EQ(readFile(f.path(name + ".backup")), QByteArray("{\"older\": 也坏了")) << d.name;
        EXPECT_TRUE(f.store->persistenceMessage().contains(QFileInfo(name).fileName())) << d.name;
    }
}

// The wake settings keep their damaged bytes before the first save writes over them,
// like every other data file.
TEST(HostileDataFolder, WakeSettingsKeepTheirDamagedBytes)
{
    Folder f;
    f.put("wake-settings.json", "{\"mouseWakeEnabled\": 坏");
    f.put("wake-settings.json.backup", "{\"mouseWakeEnabled\": 也坏");
    f.start();
    EXPECT_TRUE(f.store->persistenceMessage().startsWith(QStringLiteral("无法读取 wake-settings.json")));
    f.wake->setMouseButton(WheelMouseButton::sideBack);
    f.wake->setMouseButton(WheelMouseButton::sideForward);
    EXPECT_TRUE(someFileHolds(f.data(), "{\"mouseWakeEnabled\": 坏"));
    EXPECT_TRUE(someFileHolds(f.data(), "{\"mouseWakeEnabled\": 也坏"));
    EXPECT_EQ(readFile(f.path("wake-settings.json")), f.wake->settings().encoded());
}

// Temporary files that a crash left behind are removed at start, ours only.
TEST(HostileDataFolder, StartRemovesStaleTemporaryFilesOfOurOwnNames)
{
    Folder f;
    const QString id = JsonFields::uuidText(QUuid::createUuid());
    const QStringList ours = {
        ".config.json.tmp-" + id,        ".config.json.backup.tmp-" + id, ".wake-settings.json.tmp-" + id,
        ".sticky-notes.json.tmp-" + id,  ".app-profiles.json.tmp-" + id,
        "profiles/." + JsonFields::uuidText(kProfileID) + ".json.tmp-" + id,
        "profiles/." + JsonFields::uuidText(kProfileID) + ".json.backup.tmp-" + id,
        ".kestavon-restore-report.txt.tmp-" + id,
    };
    const QStringList foreign = {
        ".config.json.tmp-notauuid", ".notes.txt.tmp-" + id, "config.json.tmp-" + id, "profiles/.x.json.tmp-" + id,
    };
    for (const QString &name : ours + foreign)
        f.put(name, "half-written");
    f.start();
    for (const QString &name : ours)
        EXPECT_FALSE(QFile::exists(f.path(name))) << name.toStdString();
    for (const QString &name : foreign)
        EXPECT_TRUE(QFile::exists(f.path(name))) << name.toStdString();
}

// A journal the start cannot follow (damaged, or naming files through a link out of the
// data folder) is kept aside with everything it names: the backup copies it had parked
// stay, as they may be the only earlier copies there are.
TEST(HostileDataFolder, ABatchJournalKeptAsideKeepsTheCopiesItParked)
{
    const QString parked = AtomicBatchJournal::parkedName("config.json.backup");
    const struct
    {
        const char *what;
        bool throughLink;
    } rows[] = {{"a damaged journal", false}, {"a journal naming a file through a link out", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        Folder f;
        QTemporaryDir outside;
        f.put(parked, "the earlier copy");
        QByteArray journal = "{\"entries\": [";
        if (row.throughLink) {
            ASSERT_TRUE(QFile::link(outside.path(), f.path("link")));
            AtomicBatchJournal j;
            AtomicBatchJournal::Entry e;
            e.path = "link/a.json";
            e.parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
            j.entries = {e};
            journal = j.encoded();
        }
        f.put(AtomicBatchJournal::pendingName(), journal);
        f.start();
        EXPECT_FALSE(f.store->persistenceMessage().isNull());
        EXPECT_EQ(readFile(f.path(parked)), QByteArray("the earlier copy"));
    }
}

namespace {

// An installation with a profile, notes and wake settings; and a full backup of a
// different state to restore over it.
struct RestoreCase
{
    QByteArray backupBytes;
    QMap<QString, QByteArray> newFiles; // the primary files after a successful restore
};

void furnish(Folder &f, bool wheelOn, const QString &noteText, WheelMouseButton button)
{
    f.start();
    const QUuid id = f.store->addAppProfile(QStringLiteral("org.example.editor"), QStringLiteral("编辑器")).value_or(QUuid());
    AppConfiguration c = f.store->configuration(ProfileSelection::defaultProfile());
    c.wheelEnabled = wheelOn;
    static_cast<void>(f.store->saveConfiguration(c, ProfileSelection::defaultProfile()));
    if (!id.isNull()) {
        AppConfiguration p = f.store->configuration(ProfileSelection::app(id));
        p.wheelEnabled = !wheelOn;
        static_cast<void>(f.store->saveConfiguration(p, ProfileSelection::app(id)));
    }
    static_cast<void>(f.store->updateStickyNote(f.store->globalStickyNotes().first().id, {}, noteText));
    f.wake->setMouseButton(button);
}

QMap<QString, QByteArray> primaries(const QString &data)
{
    QMap<QString, QByteArray> files = snapshot(data);
    for (auto it = files.begin(); it != files.end();) {
        // Backup copies: "<name>.backup", and "<name>.backup-<N>" a restore keeps beside it.
        if (it.key().contains(".backup") || it.key().contains(".corrupt-") || it.value() == "<folder>")
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

// The primary files after a restore over an installation: the restore writes its files;
// the profiles that the backup does not know are no longer among them (their files
// became backup copies).
QMap<QString, QByteArray> afterRestore(QMap<QString, QByteArray> old, const RestoreCase &rc)
{
    old.removeIf([](const QMap<QString, QByteArray>::iterator &it) { return it.key().startsWith("profiles/"); });
    for (auto it = rc.newFiles.constBegin(); it != rc.newFiles.constEnd(); ++it)
        old.insert(it.key(), it.value());
    return old;
}

RestoreCase makeRestoreCase()
{
    Folder source;
    furnish(source, false, QStringLiteral("备份里的便签"), WheelMouseButton::sideForward);
    const auto backup = source.store->makeFullBackup(*source.wake);
    RestoreCase rc;
    rc.backupBytes = KestavonFullBackup::encodeJSON(backup.value());
    // What a restore into an empty folder writes.
    Folder empty;
    empty.start();
    empty.store->restoreFullBackup(KestavonFullBackup::decodeJSON(rc.backupBytes).value(), *empty.wake);
    rc.newFiles = primaries(empty.data());
    return rc;
}

// Restores the case's backup over the folder in a child process that dies (exit code 9,
// as a kill -9 leaves things) at the given step of the files (reads not counted); the
// child's wait status: exit code 0 when the restore ended before that step.
int restoreKilledAt(Folder &f, const RestoreCase &rc, int killAt)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        f.start();
        int step = 0;
        f.files.setFaultInjector([&](AtomicFileStore::Step s, const QString &) -> std::optional<FileError> {
            if (s != AtomicFileStore::Step::read && ++step == killAt)
                ::_exit(9);
            return std::nullopt;
        });
        const auto error = f.store->restoreFullBackup(KestavonFullBackup::decodeJSON(rc.backupBytes).value(), *f.wake);
        ::_exit(error ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// What a sync client or a backup tool does to a file it brings up to date: the same bytes
// under a new inode (`cp f f.sync; mv f.sync f`).
void rewriteAsCopy(const QString &path)
{
    const QString copy = path + QStringLiteral(".sync");
    ASSERT_TRUE(QFile::copy(path, copy)) << path.toStdString();
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

// A restore that fails at any step, with no space left for anything after the failure,
// leaves every file (and every backup copy) exactly as it was, and says so.
TEST(HostileDataFolder, AFailedRestoreLeavesTheDiskAsItWasWithoutNeedingSpace)
{
    const RestoreCase rc = makeRestoreCase();
    for (int failAt = 1;; ++failAt) {
        Folder f;
        furnish(f, true, QStringLiteral("本机的便签"), WheelMouseButton::sideBack);
        const auto before = snapshot(f.data());
        const auto expectedNew = afterRestore(primaries(f.data()), rc);
        int step = 0;
        bool failed = false;
        f.files.setFaultInjector([&](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
            if (s == AtomicFileStore::Step::read)
                return std::nullopt;
            if (++step == failAt)
                failed = true;
            if (failed && (step == failAt || s == AtomicFileStore::Step::writeTemporary))
                return FileError(FileError::Operation::write, p, ENOSPC);
            return std::nullopt;
        });
        const auto error = f.store->restoreFullBackup(KestavonFullBackup::decodeJSON(rc.backupBytes).value(), *f.wake);
        f.files.setFaultInjector({});
        if (!error) {
            // Only a failure after the restore took effect (tidying up) lets it succeed;
            // the next start finishes the tidying.
            f.start();
            EXPECT_EQ(primaries(f.data()), expectedNew) << failAt;
            if (!failed)
                break;
            continue;
        }
        ASSERT_TRUE(error.has_value()) << failAt;
        EXPECT_EQ(snapshot(f.data()), before) << "step " << failAt << ": " << error->description().toStdString();
        EXPECT_TRUE(error->description().contains(QStringLiteral("恢复前"))) << error->description().toStdString();
        ASSERT_LT(failAt, 200);
    }
}

// A restore killed at any moment (and the start after it killed again): the next start
// finds the data wholly old or wholly new.
TEST(HostileDataFolder, ARestoreKilledHalfWayIsWhollyOldOrWhollyNewAtTheNextStart)
{
    const RestoreCase rc = makeRestoreCase();
    for (int killAt = 1;; ++killAt) {
        Folder f;
        furnish(f, true, QStringLiteral("本机的便签"), WheelMouseButton::sideBack);
        f.store.reset();
        f.wake.reset();
        const auto oldFiles = primaries(f.data());
        const auto newFiles = afterRestore(oldFiles, rc);
        const int status = restoreKilledAt(f, rc, killAt);
        ASSERT_TRUE(WIFEXITED(status));
        // The start that finishes the interrupted restore is killed too, at some step.
        const pid_t again = ::fork();
        ASSERT_GE(again, 0);
        if (again == 0) {
            int step = 0;
            f.files.setFaultInjector([&](AtomicFileStore::Step s, const QString &) -> std::optional<FileError> {
                if (s != AtomicFileStore::Step::read && ++step == 1 + killAt % 3)
                    ::_exit(9);
                return std::nullopt;
            });
            f.start();
            ::_exit(0);
        }
        ::waitpid(again, nullptr, 0);
        f.start();
        const auto now = primaries(f.data());
        EXPECT_TRUE(now == oldFiles || now == newFiles) << "killed at step " << killAt;
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(now, newFiles);
            break;
        }
        ASSERT_EQ(WEXITSTATUS(status), 9);
        ASSERT_LT(killAt, 200);
    }
}

// A restore killed at any moment, after which a sync or backup tool rewrote files of the
// folder with the same bytes under new inodes: the next start still finds the data wholly
// old (every file and backup copy as before) or wholly new, says which, and the start
// after says nothing more.
TEST(HostileDataFolder, ARestoreKilledAndThenRewrittenByASyncToolIsWhollyOldOrWhollyNew)
{
    const RestoreCase rc = makeRestoreCase();
    const QString putBack = QStringLiteral("上次恢复完整配置备份时程序意外退出，配置已保持恢复前的内容。");
    const QString tookEffect = QStringLiteral("上次恢复的完整配置备份已全部写入并生效。");
    const struct
    {
        const char *what;
        const char *names; // a pattern of the names (relative to the data folder) the tool rewrote
    } tools[] = {
        {"app-profiles.json.backup alone", "^app-profiles\\.json\\.backup$"},
        {"every backup copy, parked ones too", "\\.backup"},
        {"every primary file", "\\.json$"},
        {"every file", "."},
    };
    for (const auto &tool : tools) {
        const QRegularExpression rewritten(QString::fromLatin1(tool.names));
        for (int killAt = 1;; ++killAt) {
            SCOPED_TRACE(std::string(tool.what) + ", killed at step " + std::to_string(killAt));
            Folder f;
            furnish(f, true, QStringLiteral("本机的便签"), WheelMouseButton::sideBack);
            f.store.reset();
            f.wake.reset();
            const auto before = snapshot(f.data());
            const auto oldFiles = primaries(f.data());
            const auto newFiles = afterRestore(oldFiles, rc);
            const int status = restoreKilledAt(f, rc, killAt);
            ASSERT_TRUE(WIFEXITED(status));
            for (const QString &name : snapshot(f.data()).keys()) {
                if (rewritten.match(name).hasMatch() && isRegular(f.path(name)))
                    rewriteAsCopy(f.path(name));
            }
            f.start();
            const QStringList told = f.store->startUpMessages();
            const auto now = primaries(f.data());
            if (now == oldFiles) {
                EXPECT_EQ(differences(snapshot(f.data()), before), "") << "every file and backup copy as before";
                EXPECT_TRUE(told.isEmpty() || told == QStringList{putBack}) << told.join('|').toStdString();
            } else {
                EXPECT_EQ(differences(now, newFiles), "");
                EXPECT_TRUE(told.isEmpty() || told == QStringList{tookEffect}) << told.join('|').toStdString();
            }
            f.start();
            EXPECT_EQ(f.store->startUpMessages(), QStringList());
            EXPECT_EQ(differences(primaries(f.data()), now), "");
            if (WEXITSTATUS(status) == 0) {
                EXPECT_EQ(differences(now, newFiles), "");
                break;
            }
            ASSERT_EQ(WEXITSTATUS(status), 9);
            ASSERT_LT(killAt, 200);
        }
    }
}

// With a real disk that is nearly full (a small tmpfs; root only): a restore either
// succeeds or leaves the disk as it was, at every amount of free space; and a recovery
// that failed for lack of space loses nothing once space returns.
TEST(HostileDataFolder, RealNearlyFullDisk)
{
    QTemporaryDir tmp;
    hostile::SmallDisk disk(tmp.path() + "/disk", "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const RestoreCase rc = makeRestoreCase();
    const QString base = tmp.path() + "/disk";
    int failures = 0, successes = 0;
    for (qint64 leave = 0; leave <= 64 * 1024; leave += 4096) {
        QDir(base + "/Kestavon").removeRecursively();
        disk.makeRoom();
        Folder f;
        f.base = base;
        furnish(f, true, QStringLiteral("本机的便签"), WheelMouseButton::sideBack);
        const auto before = snapshot(f.data());
        const auto expectedNew = afterRestore(primaries(f.data()), rc);
        disk.fillLeaving(leave);
        const auto error = f.store->restoreFullBackup(KestavonFullBackup::decodeJSON(rc.backupBytes).value(), *f.wake);
        if (error) {
            ++failures;
            EXPECT_EQ(snapshot(f.data()), before) << leave << " " << error->description().toStdString();
        } else {
            ++successes;
            EXPECT_EQ(primaries(f.data()), expectedNew) << leave;
        }
    }
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);

    // Damaged notes with a good backup copy, and no space for the recovery.
    QDir(base + "/Kestavon").removeRecursively();
    disk.makeRoom();
    Folder f;
    f.base = base;
    const QByteArray good = encode(QList<ActionItem>{stickyNote("保留", "用户的便签")});
    const QByteArray damaged = QByteArray(3000, '{');
    f.put("sticky-notes.json", damaged);
    f.put("sticky-notes.json.backup", good);
    f.put("config.json", switchedOff().encoded());
    disk.fillLeaving(0);
    f.start();
    EXPECT_FALSE(f.store->persistenceMessage().isNull());
    disk.makeRoom();
    static_cast<void>(f.store->updateStickyNote(f.store->globalStickyNotes().first().id, QStringLiteral("新"), {}));
    static_cast<void>(f.store->updateStickyNote(f.store->globalStickyNotes().first().id, QStringLiteral("再新"), {}));
    EXPECT_TRUE(someFileHolds(f.data(), good));
    EXPECT_TRUE(someFileHolds(f.data(), damaged));
}
