#include "model/AtomicFileStore.h"
#include "model/WheelWakeSettings.h"

#include "ModelFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <memory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modeltest;

namespace {

const QByteArray kValid = WheelWakeSettings().encoded();
const QByteArray kValid2 = [] {
    WheelWakeSettings s;
    s.mouseButton = WheelMouseButton::sideBack;
    return s.encoded();
}();
const QByteArray kGarbage = "{\"mouseWakeEnabled\": tru";

class AtomicFileWrites : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    AtomicFileStore store;
    QString dir() const { return tmp.path() + "/data"; }
    QString file(const QString &name) const { return dir() + "/" + name; }
    QStringList leftovers() const
    {
        return entries(dir()).filter(QRegularExpression("\\.tmp-"));
    }
    // The folder made again from `pristine` (cp -a), then the batch written in a child
    // process that dies (exit code 9, as a kill -9 leaves things) at the given step of the
    // files (reads not counted); the child's wait status: exit code 0 when the batch ended
    // before that step.
    int writeBatchKilledAt(const QString &pristine, const QList<AtomicFileWrite> &writes, int killAt)
    {
        QDir(dir()).removeRecursively();
        if (QProcess::execute("cp", {"-a", pristine, dir()}) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            int step = 0;
            store.setFaultInjector([&](AtomicFileStore::Step s, const QString &) -> std::optional<FileError> {
                if (s != AtomicFileStore::Step::read && ++step == killAt)
                    ::_exit(9);
                return std::nullopt;
            });
            ::_exit(store.writeBatch(writes) ? 2 : 0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child ? status : -1;
    }
    // Makes the first step of that kind on a path ending with suffix fail (only once
    // when once is set, so that putting files back can succeed).
    void failOn(AtomicFileStore::Step step, const QString &suffix, bool once = false)
    {
        auto fired = std::make_shared<bool>(false);
        store.setFaultInjector([step, suffix, once, fired](AtomicFileStore::Step s, const QString &path)
                                   -> std::optional<FileError> {
            if (s == step && path.endsWith(suffix) && !(once && *fired)) {
                *fired = true;
                return FileError(FileError::Operation::write, path, ENOSPC);
            }
            return std::nullopt;
        });
    }
};

} // namespace

TEST_F(AtomicFileWrites, WritesKeepThePreviousContentAsBackupAndLeaveNoTemporaryFile)
{
    const QString path = dir() + "/nested/deeper/config.json";
    ASSERT_FALSE(store.write("one", path));
    EXPECT_EQ(readFile(path), QByteArray("one"));
    EXPECT_FALSE(readFile(path + ".backup"));
    ASSERT_FALSE(store.write("two", path));
    EXPECT_EQ(readFile(path + ".backup"), QByteArray("one"));
    ASSERT_FALSE(store.write("three", path));
    EXPECT_EQ(readFile(path), QByteArray("three"));
    EXPECT_EQ(readFile(path + ".backup"), QByteArray("two"));
    EXPECT_EQ(entries(dir() + "/nested/deeper"), (QStringList{"config.json", "config.json.backup"}));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(path + ".backup"), 0600);
    EXPECT_EQ(mode(dir() + "/nested/deeper"), 0700);
}

TEST_F(AtomicFileWrites, AFailedWriteLeavesTheOldContentAndNoTemporaryFile)
{
    const QString path = file("config.json");
    ASSERT_FALSE(store.write("old", path));
    const struct {
        AtomicFileStore::Step step;
        const char *suffix;
        const char *backupAfter;
    } cases[] = {
        {AtomicFileStore::Step::rename, "config.json", "old"},          // new content
        {AtomicFileStore::Step::rename, "config.json.backup", nullptr}, // backup copy
        {AtomicFileStore::Step::writeTemporary, "", nullptr},
        {AtomicFileStore::Step::createFolder, "data", nullptr},
    };
    for (const auto &c : cases) {
        QFile::remove(path + ".backup");
        failOn(c.step, c.suffix);
        const auto error = store.write("new", path);
        ASSERT_TRUE(error.has_value()) << c.suffix;
        EXPECT_FALSE(error->description().isEmpty());
        EXPECT_EQ(readFile(path), QByteArray("old")) << c.suffix;
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        if (c.backupAfter) {
            EXPECT_EQ(readFile(path + ".backup"), QByteArray(c.backupAfter));
        }
    }
}

// A file of the store's own becomes its backup copy under the new name, its bytes not
// copied again; any other file is copied, so that the backup copy never shares its bytes
// with a name through which they could change.
TEST_F(AtomicFileWrites, TheOldContentBecomesTheBackupCopyWithoutACopyOnlyWhereNothingElseReachesIt)
{
    const auto inode = [](const QString &p) -> qint64 {
        struct stat st;
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
    };
    const auto links = [](const QString &p) -> qint64 {
        struct stat st;
        return ::lstat(QFile::encodeName(p).constData(), &st) == 0 ? qint64(st.st_nlink) : -1;
    };
    const struct {
        const char *what;
        std::function<void(const QString &path, const QString &other)> prepare;
        bool sameBytes; // the old file itself is the backup copy now
    } cases[] = {
        {"written by the store", [&](const QString &path, const QString &) { ASSERT_FALSE(store.write("old", path)); },
         true},
        {"made by hand, readable by others",
         [](const QString &path, const QString &) {
             writeFile(path, "old");
             ::chmod(QFile::encodeName(path).constData(), 0644);
         },
         false},
        {"with a second name",
         [&](const QString &path, const QString &other) {
             ASSERT_FALSE(store.write("old", path));
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
         },
         false},
        {"a symbolic link to the file",
         [](const QString &path, const QString &other) {
             writeFile(other, "old");
             ::chmod(QFile::encodeName(other).constData(), 0600);
             ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         },
         false},
        {"where no link can be made",
         [&](const QString &path, const QString &) {
             ASSERT_FALSE(store.write("old", path));
             store.setFaultInjector([](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
                 if (s == AtomicFileStore::Step::link)
                     return FileError(FileError::Operation::write, p, EPERM);
                 return std::nullopt;
             });
         },
         false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("case%1/config.json").arg(n));
        const QString other = file(QStringLiteral("other%1.json").arg(n++));
        QDir().mkpath(QFileInfo(path).path());
        store.setFaultInjector({});
        c.prepare(path, other);
        const qint64 old = inode(path);
        ASSERT_FALSE(store.write("new", path));
        store.setFaultInjector({});
        EXPECT_EQ(readFile(path), QByteArray("new"));
        EXPECT_EQ(readFile(path + ".backup"), QByteArray("old"));
        EXPECT_EQ(mode(path), 0600);
        EXPECT_EQ(mode(path + ".backup"), 0600);
        EXPECT_NE(inode(path), old);
        EXPECT_EQ(inode(path + ".backup") == old, c.sameBytes);
        EXPECT_EQ(links(path + ".backup"), 1);
        EXPECT_EQ(links(path), 1);
        if (QFileInfo::exists(other)) {
            EXPECT_EQ(readFile(other), QByteArray("old"));
        }
        EXPECT_TRUE(entries(QFileInfo(path).path()).filter(QRegularExpression("\\.tmp-")).isEmpty());
        // And the next write again keeps the content before it.
        ASSERT_FALSE(store.write("newer", path));
        EXPECT_EQ(readFile(path + ".backup"), QByteArray("new"));
    }
}

TEST_F(AtomicFileWrites, LoadRecoversAsTheTableSays)
{
    enum State { missing, garbage, valid };
    const struct {
        State primary;
        State backup;
        bool ok;
        AtomicFileStoreError::Kind error;
        bool preserved;
    } cases[] = {
        {valid, missing, true, {}, false},
        {valid, garbage, true, {}, false},
        {missing, missing, false, AtomicFileStoreError::Kind::filesNotFound, false},
        {missing, garbage, false, AtomicFileStoreError::Kind::primaryAndBackupUnreadable, false},
        {garbage, missing, false, AtomicFileStoreError::Kind::primaryAndBackupUnreadable, false},
        {garbage, garbage, false, AtomicFileStoreError::Kind::primaryAndBackupUnreadable, false},
        {missing, valid, true, {}, false},
        {garbage, valid, true, {}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = file(QStringLiteral("case%1/wake-settings.json").arg(n++));
        const QString backup = path + ".backup";
        QDir().mkpath(QFileInfo(path).path());
        if (c.primary != missing)
            writeFile(path, c.primary == valid ? kValid2 : kGarbage);
        if (c.backup != missing)
            writeFile(backup, c.backup == valid ? kValid : kGarbage);
        const QStringList before = entries(QFileInfo(path).path());

        const auto r = store.loadWakeSettings(path, backup);
        ASSERT_EQ(r.ok(), c.ok) << n;
        if (!r.ok()) {
            EXPECT_EQ(r.error().kind(), c.error) << n;
            EXPECT_EQ(entries(QFileInfo(path).path()), before) << "nothing changes on disk";
            continue;
        }
        if (c.primary == valid) {
            EXPECT_EQ(r.value().source, AtomicFileLoadSource::primary);
            EXPECT_EQ(r.value().value.mouseButton, WheelMouseButton::sideBack);
            EXPECT_FALSE(r.value().preservedCorruptURL);
            continue;
        }
        EXPECT_EQ(r.value().source, AtomicFileLoadSource::restoredBackup);
        EXPECT_EQ(readFile(path), kValid);
        EXPECT_EQ(readFile(backup), kValid);
        EXPECT_EQ(r.value().preservedCorruptURL.has_value(), c.preserved);
        if (c.preserved) {
            const QString corrupt = *r.value().preservedCorruptURL;
            EXPECT_TRUE(QFileInfo(corrupt).fileName().contains(
                QRegularExpression("^wake-settings\\.corrupt-[0-9A-F-]{36}\\.json$")))
                << corrupt.toStdString();
            EXPECT_EQ(readFile(corrupt), kGarbage);
            EXPECT_EQ(mode(corrupt), 0600);
        }
    }
}

TEST_F(AtomicFileWrites, DescriptionsNameTheFile)
{
    const QString p = file("config.json");
    EXPECT_EQ(AtomicFileStoreError::filesNotFound(p).description(),
              QStringLiteral("尚未创建 config.json。"));
    EXPECT_EQ(AtomicFileStoreError::primaryAndBackupUnreadable(p).description(),
              QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
    EXPECT_EQ(AtomicFileStoreError::recoveryFailed(p, "x").description(),
              QStringLiteral("恢复 config.json 失败：x"));
}

TEST_F(AtomicFileWrites, FailingRecoveryIsReported)
{
    const QString path = file("config.json");
    writeFile(path, kGarbage);
    writeFile(path + ".backup", kValid);
    failOn(AtomicFileStore::Step::writeTemporary, ".json");
    const auto r = store.loadWakeSettings(path, path + ".backup");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), AtomicFileStoreError::Kind::recoveryFailed);
    EXPECT_TRUE(r.error().description().startsWith(QStringLiteral("恢复 config.json 失败：")));
    EXPECT_EQ(readFile(path), kGarbage);
}

TEST_F(AtomicFileWrites, CorruptCopyNames)
{
    const QRegularExpression withExt("^/d/config\\.corrupt-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$");
    EXPECT_TRUE(withExt.match(AtomicFileStore::preserveCorruptFile("/d/config.json")).hasMatch());
    const QRegularExpression noExt("^/d/notes\\.corrupt-[0-9A-F-]{36}$");
    EXPECT_TRUE(noExt.match(AtomicFileStore::preserveCorruptFile("/d/notes")).hasMatch());
    EXPECT_NE(AtomicFileStore::preserveCorruptFile("/d/a.json"),
              AtomicFileStore::preserveCorruptFile("/d/a.json"));
}

TEST_F(AtomicFileWrites, BatchFailureRestoresEveryFileAndBackup)
{
    const QString a = file("a.json"), b = file("sub/b.json"), c = file("c.json");
    ASSERT_FALSE(store.write("a0", a));
    ASSERT_FALSE(store.write("a1", a)); // a has a backup copy "a0"
    ASSERT_FALSE(store.write("c0", c)); // c has none
    failOn(AtomicFileStore::Step::rename, "/c.json", true);
    const auto error = store.writeBatch({{"a2", a}, {"b2", b}, {"c2", c}});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), AtomicFileStoreError::Kind::writeFailed);
    EXPECT_EQ(error->fileError().errorNumber(), ENOSPC);
    EXPECT_EQ(readFile(a), QByteArray("a1"));
    EXPECT_EQ(readFile(a + ".backup"), QByteArray("a0"));
    EXPECT_FALSE(AtomicFileStore::exists(b));
    EXPECT_FALSE(AtomicFileStore::exists(b + ".backup"));
    EXPECT_EQ(readFile(c), QByteArray("c0"));
    EXPECT_FALSE(AtomicFileStore::exists(c + ".backup"));
    EXPECT_TRUE(leftovers().isEmpty());

    store.setFaultInjector({});
    EXPECT_FALSE(store.writeBatch({{"a3", a}, {"b3", b}}));
    EXPECT_EQ(readFile(a), QByteArray("a3"));
    EXPECT_EQ(readFile(a + ".backup"), QByteArray("a1"));
    EXPECT_EQ(readFile(b), QByteArray("b3"));
    EXPECT_FALSE(store.writeBatch({}));
}

TEST_F(AtomicFileWrites, BatchWhoseRollbackFailsSaysSo)
{
    const QString a = file("a.json"), c = file("c.json");
    ASSERT_FALSE(store.write("a0", a));
    store.setFaultInjector([](AtomicFileStore::Step s, const QString &path) -> std::optional<FileError> {
        if (s == AtomicFileStore::Step::rename && path.endsWith("/c.json"))
            return FileError(FileError::Operation::replace, path, ENOSPC);
        if (s == AtomicFileStore::Step::remove)
            return FileError(FileError::Operation::remove, path, EACCES);
        return std::nullopt;
    });
    const auto error = store.writeBatch({{"a1", a}, {"c1", c}});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), AtomicFileStoreError::Kind::batchRecoveryFailed);
    EXPECT_TRUE(error->description().startsWith(QStringLiteral("恢复完整配置备份失败：写入失败：")));
    EXPECT_TRUE(error->description().contains(QStringLiteral("；回滚失败：")));
}

TEST_F(AtomicFileWrites, BatchWithAnUnreadableDestinationWritesNothing)
{
    const QString a = file("a.json"), b = file("b.json");
    ASSERT_FALSE(store.write("b0", b));
    failOn(AtomicFileStore::Step::read, "/b.json");
    const auto error = store.writeBatch({{"a1", a}, {"b1", b}});
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(AtomicFileStore::exists(a));
    EXPECT_EQ(readFile(b), QByteArray("b0"));
}

// Destinations named relative to the current folder are written like absolute ones: the
// journal names each file inside the folder it lies in.
TEST_F(AtomicFileWrites, BatchWithRelativeDestinations)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    ASSERT_FALSE(store.write("a0", "data/a.json"));
    const auto error = store.writeBatch({{"a1", "data/a.json"}, {"b1", "data/sub/b.json"}});
    QDir::setCurrent(previous);
    EXPECT_FALSE(error) << error->description().toStdString();
    EXPECT_EQ(readFile(file("a.json")), QByteArray("a1"));
    EXPECT_EQ(readFile(file("a.json.backup")), QByteArray("a0"));
    EXPECT_EQ(readFile(file("sub/b.json")), QByteArray("b1"));
    EXPECT_FALSE(AtomicFileStore::exists(file(AtomicBatchJournal::pendingName())));
}

// A journal left by an interrupted restore that cannot be finished never stands in the
// way: one whose files cannot be put back by anyone is taken out of the way with a text
// that says what each file is; one whose putting back failed stays for the next start,
// but a new batch still goes ahead.
TEST_F(AtomicFileWrites, AJournalThatCannotBeFinishedNeverBlocksTheNextBatch)
{
    const QString a = file("a.json"), b = file("b.json");
    const QString pending = file(AtomicBatchJournal::pendingName());

    // The old a.json of the journal is nowhere, nor its new one: a.json is another file now.
    ASSERT_FALSE(store.write("a0", a));
    AtomicBatchJournal lost;
    AtomicBatchJournal::Entry entry;
    entry.path = "a.json";
    entry.file = AtomicBatchJournal::FileIdentity{AtomicBatchJournal::FileIdentity::of(a)->device, 1};
    entry.parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
    entry.fileHash = AtomicBatchJournal::contentHash("a-before");
    entry.newHash = AtomicBatchJournal::contentHash("a-restored");
    entry.temporary = AtomicBatchJournal::temporaryName("a.json");
    lost.entries = {entry};
    writeFile(pending, lost.encoded());
    auto finished = store.finishInterruptedBatch(dir());
    ASSERT_FALSE(finished.ok());
    EXPECT_TRUE(finished.error().description().contains(QStringLiteral("a.json 恢复前的内容已找不到")))
        << finished.error().description().toStdString();
    EXPECT_FALSE(finished.error().description().contains(QStringLiteral("仍是备份中的内容")));
    EXPECT_FALSE(AtomicFileStore::exists(pending));
    // What stands there is no generation of the batch: kept aside, and named.
    EXPECT_FALSE(AtomicFileStore::exists(a));
    const QStringList keptA = QDir(dir()).entryList({"a.corrupt-*.json"});
    ASSERT_EQ(keptA.size(), 1);
    EXPECT_EQ(readFile(file(keptA.first())), QByteArray("a0"));
    EXPECT_TRUE(finished.error().description().contains(keptA.first()));
    ASSERT_TRUE(store.finishInterruptedBatch(dir()).ok());

    // b.json was moved to its backup copy and a new one written when the process died;
    // putting it back fails now.
    ASSERT_FALSE(store.write("b0", b));
    AtomicBatchJournal interrupted;
    entry.path = "b.json";
    entry.file = AtomicBatchJournal::FileIdentity::of(b);
    entry.parkedBackup = AtomicBatchJournal::parkedName("b.json.backup");
    entry.fileHash = AtomicBatchJournal::contentHash("b0");
    entry.newHash = AtomicBatchJournal::contentHash("b-restored");
    entry.temporary = AtomicBatchJournal::temporaryName("b.json");
    interrupted.entries = {entry};
    writeFile(pending, interrupted.encoded());
    ASSERT_EQ(::rename(QFile::encodeName(b).constData(), QFile::encodeName(b + ".backup").constData()), 0);
    writeFile(b, "b-restored");
    failOn(AtomicFileStore::Step::rename, "/b.json");
    finished = store.finishInterruptedBatch(dir());
    ASSERT_FALSE(finished.ok());
    EXPECT_TRUE(finished.error().description().contains(QStringLiteral("b.json 尚未还原")))
        << finished.error().description().toStdString();
    EXPECT_TRUE(AtomicFileStore::exists(pending)) << "kept for the next start";

    EXPECT_FALSE(store.writeBatch({{"a1", a}}));
    EXPECT_EQ(readFile(a), QByteArray("a1"));
    EXPECT_FALSE(AtomicFileStore::exists(pending));
}

// A batch whose process dies at any step is put back by the next start, in the folder it
// ran in and in a copy of that folder (`cp -a`: the same names, every inode new, as a
// move to another disk, a sync or a backup tool gives). A file the batch takes away keeps
// the backup copy it had: it takes the next free "<name>.backup-<N>" itself.
TEST_F(AtomicFileWrites, ABatchKilledAtAnyStepIsPutBackInItsFolderAndInACopyOfIt)
{
    const QString copy = tmp.path() + "/copy";
    const QString pristine = tmp.path() + "/pristine";
    // Made once; each run starts from a copy of it.
    const auto furnish = [&] {
        ASSERT_FALSE(store.write("a0", file("a.json")));
        ASSERT_FALSE(store.write("a1", file("a.json")));
        ASSERT_FALSE(store.write("b0", file("sub/b.json")));
        ASSERT_FALSE(store.write("d0", file("sub/d.json")));
        ASSERT_FALSE(store.write("d1", file("sub/d.json")));
        writeFile(file("sub/d.json.backup-2"), "d-earlier");
        ASSERT_FALSE(store.write("e0", file("e.json")));
    };
    const QList<AtomicFileWrite> writes = {
        {"a2", file("a.json")},         {"b1", file("sub/b.json")}, {"c0", file("c.json")},
        {{}, file("sub/d.json"), true}, {{}, file("e.json"), true},
    };
    furnish();
    const auto before = filesBelow(dir(), ".tmp-");
    ASSERT_TRUE(QDir().rename(dir(), pristine));
    {
        bool completed = false;
        for (int killAt = 1; !completed; ++killAt) {
            SCOPED_TRACE(killAt);
            ASSERT_LT(killAt, 100);
            const int status = writeBatchKilledAt(pristine, writes, killAt);
            ASSERT_TRUE(WIFEXITED(status));
            completed = WEXITSTATUS(status) == 0;
            ASSERT_TRUE(completed || WEXITSTATUS(status) == 9);
            QDir(copy).removeRecursively();
            ASSERT_EQ(QProcess::execute("cp", {"-a", dir(), copy}), 0);
            for (const QString &folder : {dir(), copy}) {
                SCOPED_TRACE(folder == copy ? "the copy" : "its folder");
                const bool pending = AtomicFileStore::exists(folder + "/" + AtomicBatchJournal::pendingName());
                const auto finished = store.finishInterruptedBatch(folder);
                ASSERT_TRUE(finished.ok()) << finished.error().description().toStdString();
                // The temporaries of writes: the start removes them after putting a batch back.
                const auto now = filesBelow(folder, ".tmp-");
                if (pending) {
                    EXPECT_EQ(finished.value(), AtomicFileStore::InterruptedBatch::rolledBack);
                    EXPECT_EQ(now, before);
                } else if (!now.contains("c.json")) {
                    EXPECT_EQ(now, before) << "killed before the journal was written";
                } else {
                    // Taken effect: every earlier copy stays.
                    EXPECT_EQ(now.value("a.json"), "a2");
                    EXPECT_EQ(now.value("a.json.backup"), "a1");
                    EXPECT_EQ(now.value("sub/b.json.backup"), "b0");
                    EXPECT_FALSE(now.contains("sub/d.json"));
                    EXPECT_EQ(now.value("sub/d.json.backup"), "d0");
                    EXPECT_EQ(now.value("sub/d.json.backup-2"), "d-earlier");
                    EXPECT_EQ(now.value("sub/d.json.backup-3"), "d1");
                    EXPECT_FALSE(now.contains("e.json"));
                    EXPECT_EQ(now.value("e.json.backup"), "e0");
                    EXPECT_EQ(now.size(), 9) << QStringList(now.keys()).join(' ').toStdString();
                }
            }
        }
    }
}

// A start that puts back a batch tells whether the program had quit while the batch was
// under way (it left word of it beside the journal) or ended in any other way (a crash, a
// kill). The word speaks only of the journal it was left for, outlives a putting back
// that fails, and is gone once the batch is.
TEST_F(AtomicFileWrites, AQuitDuringABatchIsToldApartFromACrash)
{
    using Outcome = AtomicFileStore::InterruptedBatch;
    const QString a = file("a.json");
    const QString pending = file(AtomicBatchJournal::pendingName());
    const QString quit = file(AtomicBatchJournal::quitName());
    // What a batch that writes a.json leaves when its process ends half-way: the old
    // a.json is its backup copy, the new one in place, the journal pending.
    const auto interruptBatch = [&] {
        AtomicBatchJournal journal;
        AtomicBatchJournal::Entry entry;
        entry.path = "a.json";
        entry.file = AtomicBatchJournal::FileIdentity::of(a);
        entry.parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
        entry.fileHash = AtomicBatchJournal::contentHash("a0");
        entry.newHash = AtomicBatchJournal::contentHash("a-restored");
        entry.temporary = AtomicBatchJournal::temporaryName("a.json");
        journal.entries = {entry};
        writeFile(pending, journal.encoded());
        EXPECT_EQ(::rename(QFile::encodeName(a).constData(), QFile::encodeName(a + ".backup").constData()), 0);
        writeFile(a, "a-restored");
    };
    const struct
    {
        const char *what;
        std::function<void()> end;
        bool puttingBackFailsOnce;
        Outcome told;
    } cases[] = {
        {"a crash", [] {}, false, Outcome::rolledBack},
        {"a quit", [&] { store.noteQuitDuringBatch(dir()); }, false, Outcome::rolledBackAfterQuit},
        {"a quit whose batch is put back only by a later start", [&] { store.noteQuitDuringBatch(dir()); }, true,
         Outcome::rolledBackAfterQuit},
        {"a crash after a quit left word of another batch",
         [&] {
             const QByteArray ours = *readFile(pending);
             AtomicBatchJournal other = *AtomicBatchJournal::decode(ours);
             other.entries.first().parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
             writeFile(pending, other.encoded());
             store.noteQuitDuringBatch(dir());
             writeFile(pending, ours);
         },
         false, Outcome::rolledBack},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir()).removeRecursively();
        ASSERT_FALSE(store.write("a0", a));
        interruptBatch();
        c.end();
        if (c.puttingBackFailsOnce) {
            failOn(AtomicFileStore::Step::rename, "/a.json");
            ASSERT_FALSE(store.finishInterruptedBatch(dir()).ok());
            store.setFaultInjector({});
            EXPECT_TRUE(AtomicFileStore::exists(quit)) << "kept with the journal";
        }
        const auto finished = store.finishInterruptedBatch(dir());
        ASSERT_TRUE(finished.ok()) << finished.error().description().toStdString();
        EXPECT_EQ(finished.value(), c.told);
        EXPECT_EQ(readFile(a), QByteArray("a0"));
        EXPECT_FALSE(AtomicFileStore::exists(pending));
        EXPECT_FALSE(AtomicFileStore::exists(quit));
        EXPECT_EQ(store.finishInterruptedBatch(dir()).value(), Outcome::none);
    }

    // No batch under way: nothing to leave word of. A batch that ends after all (its
    // journal gone) takes its word back; one still under way keeps it.
    QDir(dir()).removeRecursively();
    ASSERT_FALSE(store.write("a0", a));
    store.noteQuitDuringBatch(dir());
    EXPECT_FALSE(AtomicFileStore::exists(quit));
    interruptBatch();
    store.noteQuitDuringBatch(dir());
    store.forgetQuitDuringBatch(dir());
    EXPECT_TRUE(AtomicFileStore::exists(quit));
    ASSERT_EQ(store.finishInterruptedBatch(dir()).value(), Outcome::rolledBackAfterQuit);
    writeFile(quit, "left by a quit whose batch then ended");
    store.forgetQuitDuringBatch(dir());
    EXPECT_FALSE(AtomicFileStore::exists(quit));
}

// However many files a start cannot put back, it says so in a few lines: their number and
// the first of them; every one of them is listed in a file of the folder.
TEST_F(AtomicFileWrites, AStartThatCannotPutManyFilesBackSaysSoInAFewLines)
{
    const QString kReport = QStringLiteral("kestavon-restore-report.txt");
    const QString kept = file("kept.json");
    ASSERT_FALSE(store.write("k0", kept));
    const struct
    {
        int lost;
        bool listed;
    } rows[] = {{1, false}, {5, false}, {6, true}, {400, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lost);
        QFile::remove(file(kReport));
        // A file the batch had not reached yet, and files that are no longer those the
        // journal names (their old contents are nowhere, their new ones were never written).
        AtomicBatchJournal journal;
        AtomicBatchJournal::Entry entry;
        entry.path = "kept.json";
        entry.file = AtomicBatchJournal::FileIdentity::of(kept);
        entry.parkedBackup = AtomicBatchJournal::parkedName("kept.json.backup");
        entry.fileHash = AtomicBatchJournal::contentHash("k0");
        entry.newHash = AtomicBatchJournal::contentHash("new");
        entry.temporary = AtomicBatchJournal::temporaryName("kept.json");
        journal.entries.append(entry);
        entry.fileHash = AtomicBatchJournal::contentHash("lost");
        for (int i = 0; i < row.lost; ++i) {
            entry.path = QStringLiteral("lost-%1.json").arg(i);
            writeFile(file(entry.path), "replaced");
            entry.file = AtomicBatchJournal::FileIdentity{entry.file->device, 1};
            entry.parkedBackup = AtomicBatchJournal::parkedName(entry.path + ".backup");
            entry.temporary = AtomicBatchJournal::temporaryName(entry.path);
            journal.entries.append(entry);
        }
        writeFile(file(AtomicBatchJournal::pendingName()), journal.encoded());
        const auto finished = store.finishInterruptedBatch(dir());
        ASSERT_FALSE(finished.ok());
        const QString text = finished.error().description();
        EXPECT_EQ(text.count(QStringLiteral("恢复前的内容已找不到")),
                  std::min<qsizetype>(row.lost, 5))
            << text.toStdString();
        EXPECT_LT(text.size(), 600) << text.toStdString();
        EXPECT_EQ(text.contains(kReport), row.listed);
        const auto report = readFile(file(kReport));
        ASSERT_EQ(report.has_value(), row.listed);
        if (row.listed) {
            EXPECT_TRUE(text.contains(QStringLiteral("共 %1 个文件").arg(row.lost))) << text.toStdString();
            EXPECT_EQ(QString::fromUtf8(*report).count(QStringLiteral("恢复前的内容已找不到")), row.lost);
            EXPECT_TRUE(report->contains(QStringLiteral("lost-%1.json").arg(row.lost - 1).toUtf8()));
        }
        EXPECT_EQ(readFile(kept), QByteArray("k0"));
    }
}

// The journal names the name a file taken away keeps (and identities past what a JSON
// number holds); a kept name that is not "<name>.backup-<N>" beside that file, or one given
// to a file that is written, is not a journal we wrote.
TEST(AtomicBatchJournalRecord, KeepsOnlyKeptNamesOfOurForm)
{
    AtomicBatchJournal journal;
    AtomicBatchJournal::Entry entry;
    entry.path = "profiles/a.json";
    entry.file = AtomicBatchJournal::FileIdentity{2049, 18446744073709551557ull};
    entry.backup = AtomicBatchJournal::FileIdentity{2049, 8};
    entry.parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
    entry.removes = true;
    entry.keptAs = "a.json.backup-2";
    journal.entries = {entry};
    EXPECT_EQ(AtomicBatchJournal::decode(journal.encoded()), journal);

    const struct
    {
        const char *keptAs;
        bool removes;
        bool taken;
    } rows[] = {
        {"a.json.backup-2", true, true},     {"a.json.backup-31", true, true},
        {"a.json.backup-2", false, false},   {"a.json.backup", true, false},
        {"a.json.backup-0", true, false},    {"a.json.backup-x", true, false},
        {"b.json.backup-2", true, false},    {"../a.json.backup-2", true, false},
        {"a.json.backup-2/x", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keptAs);
        entry.keptAs = row.keptAs;
        entry.removes = row.removes;
        journal.entries = {entry};
        EXPECT_EQ(AtomicBatchJournal::decode(journal.encoded()).has_value(), row.taken);
    }
}

// The journal records each content's SHA-256 and the temporary file of the new one, and
// may name a kept name for an earlier backup copy of a file it writes; what does not fit
// is not a journal we wrote, nor is one of another form (an early build's without
// contents, a later one).
TEST(AtomicBatchJournalRecord, RecordsContentsInItsOwnFormOnly)
{
    AtomicBatchJournal journal;
    AtomicBatchJournal::Entry entry;
    entry.path = "profiles/a.json";
    entry.file = AtomicBatchJournal::FileIdentity{2049, 7};
    entry.backup = AtomicBatchJournal::FileIdentity{2049, 8};
    entry.parkedBackup = AtomicBatchJournal::parkedName("a.json.backup");
    entry.backupKeptAs = "a.json.backup-2";
    entry.fileHash = AtomicBatchJournal::contentHash("old");
    entry.backupHash = AtomicBatchJournal::contentHash("older");
    entry.newHash = AtomicBatchJournal::contentHash("new");
    entry.temporary = AtomicBatchJournal::temporaryName("a.json");
    journal.entries = {entry};
    ASSERT_EQ(AtomicBatchJournal::decode(journal.encoded()), journal);
    EXPECT_EQ(entry.fileHash.size(), 64);

    const auto withEntry = [&journal](const std::function<void(AtomicBatchJournal::Entry &)> &change, int version) {
        AtomicBatchJournal j = journal;
        change(j.entries.first());
        QByteArray bytes = j.encoded();
        bytes.replace("\"version\":2", version == 1 ? QByteArray("\"form\":1") : "\"version\":" + QByteArray::number(version));
        return AtomicBatchJournal::decode(bytes).has_value();
    };
    const struct
    {
        const char *what;
        std::function<void(AtomicBatchJournal::Entry &)> change;
        int version;
        bool taken;
    } rows[] = {
        {"as written", [](AtomicBatchJournal::Entry &) {}, 2, true},
        {"no version: an early build's form", [](AtomicBatchJournal::Entry &) {}, 1, false},
        {"an early build's form without contents", [](AtomicBatchJournal::Entry &e) {
             e.backupKeptAs.clear();
             e.fileHash = e.backupHash = e.newHash = QByteArray();
             e.temporary.clear();
         }, 1, false},
        {"a later form", [](AtomicBatchJournal::Entry &) {}, 3, false},
        {"a hash that is not one", [](AtomicBatchJournal::Entry &e) { e.newHash = "abc"; }, 2, false},
        {"a hash in capitals", [](AtomicBatchJournal::Entry &e) { e.fileHash = e.fileHash.toUpper(); }, 2, false},
        {"another file's temporary", [](AtomicBatchJournal::Entry &e) {
             e.temporary = AtomicBatchJournal::temporaryName("b.json");
         }, 2, false},
        {"a temporary out of the folder", [](AtomicBatchJournal::Entry &e) { e.temporary = "../" + e.temporary; }, 2,
         false},
        {"an earlier copy kept without a backup copy", [](AtomicBatchJournal::Entry &e) { e.backup.reset(); }, 2,
         false},
        {"an earlier copy kept by a file taken away", [](AtomicBatchJournal::Entry &e) { e.removes = true; }, 2,
         false},
        {"an earlier copy kept under another name", [](AtomicBatchJournal::Entry &e) {
             e.backupKeptAs = "a.json.backup";
         }, 2, false},
        {"a file taken away that has a backup copy and no kept name", [](AtomicBatchJournal::Entry &e) {
             e.removes = true;
             e.backupKeptAs.clear();
         }, 2, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(withEntry(row.change, row.version), row.taken);
    }
}

// A journal that names files through a link out of the data folder (one the user made,
// or a hostile one) never makes the start rename or remove anything out there, pending or
// done; the start says so.
TEST_F(AtomicFileWrites, AJournalNamingFilesThroughALinkOutOfTheFolderTouchesNothingThere)
{
    const QString outside = tmp.path() + "/outside";
    const QString parked = AtomicBatchJournal::parkedName("victim.json.backup");
    const struct
    {
        const char *what;
        bool done;
        bool hasFile;
        bool hasBackup;
    } rows[] = {
        {"a file the batch made is removed", false, false, false},
        {"a file at its backup name goes back", false, true, false},
        {"a parked copy goes back", false, true, true},
        {"a parked copy is removed", true, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QDir(dir()).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir()));
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(QFile::link(outside, file("link")));
        writeFile(outside + "/victim.json", "mine");
        writeFile(outside + "/victim.json.backup", "older");
        writeFile(outside + "/" + parked, "oldest");
        const auto before = filesBelow(outside);

        AtomicBatchJournal journal;
        AtomicBatchJournal::Entry entry;
        entry.path = "link/victim.json";
        entry.newHash = AtomicBatchJournal::contentHash("restored");
        entry.temporary = AtomicBatchJournal::temporaryName("victim.json");
        if (row.hasFile)
            entry.file = AtomicBatchJournal::FileIdentity{1, 2};
        if (row.hasBackup)
            entry.backup = AtomicBatchJournal::FileIdentity{1, 3};
        entry.parkedBackup = parked;
        journal.entries = {entry};
        writeFile(file(row.done ? AtomicBatchJournal::doneName() : AtomicBatchJournal::pendingName()),
                  journal.encoded());

        const auto finished = store.finishInterruptedBatch(dir());
        EXPECT_FALSE(finished.ok());
        EXPECT_EQ(filesBelow(outside), before);
    }
}

// A file taken away takes the first free "<name>.backup-<N>", however many are taken: old
// copies never stop a batch. Once it took effect the newest ten of those copies stay, the
// one it kept always, and the batch tells what it kept and how many older ones went.
TEST_F(AtomicFileWrites, AFileTakenAwayTakesTheFirstFreeKeptNameAndTheNewestTenStay)
{
    const struct
    {
        int taken; // "<name>.backup-2" up to "<name>.backup-<taken + 1>" exist
        const char *keptAs;
    } rows[] = {{0, "d.json.backup-2"}, {3, "d.json.backup-5"}, {98, "d.json.backup-100"}, {99, "d.json.backup-101"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.taken);
        QDir(dir()).removeRecursively();
        ASSERT_FALSE(store.write("d0", file("d.json")));
        ASSERT_FALSE(store.write("d1", file("d.json")));
        for (int n = 2; n < row.taken + 2; ++n)
            writeFile(file(QStringLiteral("d.json.backup-%1").arg(n)), "earlier");
        AtomicBatchKept kept;
        AtomicBatchControl control;
        control.kept = &kept;
        const auto failure = store.writeBatch({{{}, file("d.json"), true}}, control);
        ASSERT_FALSE(failure) << failure->description().toStdString();
        EXPECT_EQ(readFile(file(row.keptAs)), QByteArray("d1"));
        const int copies = std::min(row.taken + 1, 10);
        EXPECT_EQ(QDir(dir()).entryList({"d.json.backup-*"}, QDir::Files).size(), copies);
        EXPECT_EQ(kept.paths, QStringList{file(row.keptAs)});
        EXPECT_EQ(kept.copies, copies);
        EXPECT_EQ(kept.removed, row.taken + 1 - copies);
    }
}

// A file taken away goes to its kept name only while that name is free: a file made
// there after the name was chosen stays, and the next free name within the bound is taken
// instead, which the journal on disk names before the file moves, so that putting back
// finds it. Where the file system cannot rename without replacing, a hard link and the
// removal of the old name do it; with every name left taken, the batch is put back.
TEST_F(AtomicFileWrites, AFileTakenAwayNeverReplacesAFileMadeAtItsKeptName)
{
    const struct
    {
        const char *what;
        QList<int> made; // "d.json.backup-<N>" made just before the file is renamed
        int renameError; // what renaming without replacing says (0: the real call)
        bool thenFails;  // a later step fails: everything is put back
        const char *keptAs; // empty: the batch fails, as with every name taken
        bool quitFirst = false; // the program quits just before: its word names the journal
    } rows[] = {
        {"a name made meanwhile", {2}, 0, false, "d.json.backup-3"},
        {"several names made meanwhile", {2, 3, 5}, 0, false, "d.json.backup-4"},
        {"a name made meanwhile, then put back", {2}, 0, true, "d.json.backup-3"},
        {"a name made meanwhile after the quit left word", {2}, 0, true, "d.json.backup-3", true},
        {"no rename without replacing: a link", {}, EINVAL, false, "d.json.backup-2"},
        {"no rename without replacing, a name made meanwhile", {2}, EINVAL, false, "d.json.backup-3"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QDir(dir()).removeRecursively();
        ASSERT_FALSE(store.write("d0", file("d.json")));
        ASSERT_FALSE(store.write("d1", file("d.json")));
        ASSERT_FALSE(store.write("e0", file("e.json")));
        auto fired = std::make_shared<bool>(false);
        auto journalKept = std::make_shared<QString>();
        auto quitNamesJournal = std::make_shared<std::optional<bool>>();
        const QString pending = file(AtomicBatchJournal::pendingName());
        store.setFaultInjector([&, fired, journalKept](AtomicFileStore::Step s, const QString &path)
                                   -> std::optional<FileError> {
            if (s != AtomicFileStore::Step::rename)
                return std::nullopt;
            if (path.endsWith("/d.json.backup-2") && !*fired) {
                *fired = true;
                if (row.quitFirst)
                    store.noteQuitDuringBatch(dir());
                for (int n : row.made)
                    writeFile(file(QStringLiteral("d.json.backup-%1").arg(n)), "theirs");
                if (row.renameError)
                    return FileError(FileError::Operation::replace, path, row.renameError);
            }
            // The second file is put in place once the first is: the journal on disk then.
            if (path.endsWith("/e.json.backup")) {
                if (const auto bytes = readFile(pending))
                    if (const auto journal = AtomicBatchJournal::decode(*bytes))
                        *journalKept = journal->entries.value(0).keptAs;
                if (const auto note = readFile(file(AtomicBatchJournal::quitName())))
                    *quitNamesJournal = readFile(pending) && *note == AtomicBatchJournal::fingerprint(*readFile(pending));
                if (row.thenFails)
                    return FileError(FileError::Operation::replace, path, ENOSPC);
            }
            return std::nullopt;
        });
        const auto failure = store.writeBatch({{{}, file("d.json"), true}, {"e1", file("e.json"), false}});
        store.setFaultInjector({});
        EXPECT_EQ(*quitNamesJournal, row.quitFirst ? std::optional<bool>(true) : std::nullopt);
        QFile::remove(file(AtomicBatchJournal::quitName()));
        for (int n : row.made)
            EXPECT_EQ(readFile(file(QStringLiteral("d.json.backup-%1").arg(n))), QByteArray("theirs")) << n;
        if (*row.keptAs && !row.thenFails) {
            ASSERT_FALSE(failure) << failure->description().toStdString();
            EXPECT_EQ(readFile(file(row.keptAs)), QByteArray("d1"));
            EXPECT_FALSE(AtomicFileStore::exists(file("d.json")));
            EXPECT_EQ(readFile(file("e.json")), QByteArray("e1"));
            EXPECT_EQ(journalKept->toStdString(), row.keptAs);
        } else {
            ASSERT_TRUE(failure);
            if (!*row.keptAs)
                EXPECT_TRUE(failure->description().contains("d.json.backup")) << failure->description().toStdString();
            else
                EXPECT_EQ(journalKept->toStdString(), row.keptAs);
            EXPECT_EQ(readFile(file("d.json")), QByteArray("d1"));
            EXPECT_EQ(readFile(file("d.json.backup")), QByteArray("d0"));
            EXPECT_EQ(readFile(file("e.json")), QByteArray("e0"));
            EXPECT_FALSE(AtomicFileStore::exists(pending));
            if (*row.keptAs) {
                EXPECT_FALSE(AtomicFileStore::exists(file(row.keptAs)));
            }
        }
    }
}

// Where the file system cannot rename without replacing, a file taken away gets its kept
// name as a second link before its own name goes: a crash between the two leaves both,
// and putting back removes the second link only (a file of the user's there stays).
TEST_F(AtomicFileWrites, PuttingBackRemovesOnlyTheKeptLinkOfAFileStillInPlace)
{
    const struct
    {
        const char *what;
        bool keptIsLink; // else the kept name holds another file
    } rows[] = {
        {"the kept name is a second link of the file", true},
        {"the kept name holds another file", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QDir(dir()).removeRecursively();
        ASSERT_FALSE(store.write("d0", file("d.json")));
        ASSERT_FALSE(store.write("d1", file("d.json")));
        if (row.keptIsLink)
            ASSERT_EQ(::link(QFile::encodeName(file("d.json")).constData(),
                             QFile::encodeName(file("d.json.backup-2")).constData()),
                      0);
        else
            writeFile(file("d.json.backup-2"), "theirs");
        AtomicBatchJournal journal;
        AtomicBatchJournal::Entry entry;
        entry.path = "d.json";
        entry.file = AtomicBatchJournal::FileIdentity::of(file("d.json"));
        entry.backup = AtomicBatchJournal::FileIdentity::of(file("d.json.backup"));
        entry.parkedBackup = AtomicBatchJournal::parkedName("d.json.backup");
        entry.removes = true;
        entry.keptAs = "d.json.backup-2";
        entry.fileHash = AtomicBatchJournal::contentHash("d1");
        entry.backupHash = AtomicBatchJournal::contentHash("d0");
        journal.entries = {entry};
        writeFile(file(AtomicBatchJournal::pendingName()), journal.encoded());

        const auto finished = store.finishInterruptedBatch(dir());
        ASSERT_TRUE(finished.ok()) << finished.error().description().toStdString();
        QMap<QString, QByteArray> expected{{"d.json", "d1"}, {"d.json.backup", "d0"}};
        if (!row.keptIsLink)
            expected.insert("d.json.backup-2", "theirs");
        EXPECT_EQ(filesBelow(dir()), expected);
    }
}

namespace {

// What a tool did to the data folder between a crash and the next start.
enum class Tool {
    nothing,
    // Every file rewritten with its own bytes under a new inode (`cp f f.sync; mv f.sync f`,
    // as sync clients and backup tools do), in the folder itself.
    rewroteEveryFile,
    // Every name holding a.json's content from before the batch given other bytes, or
    // removed: that content is gone.
    changedOldA,
    removedOldA,
    // The same, and also c.json's new content changed wherever it waits: neither the old
    // nor the new state can be had for every file.
    changedOldAAndNewC,
    // Every file rewritten with its bytes, but a.json's earlier content left empty wherever
    // it is, a.json itself included (a sync client that lost it); or removed instead; or
    // e.json's (a file the batch takes away) left empty.
    rewroteEveryFileEmptyingOldA,
    rewroteEveryFileRemovingOldA,
    rewroteEveryFileEmptyingOldE,
};

const char *toolName(Tool tool)
{
    switch (tool) {
    case Tool::nothing: return "nothing";
    case Tool::rewroteEveryFile: return "every file rewritten with its bytes";
    case Tool::changedOldA: return "a.json's earlier content changed";
    case Tool::removedOldA: return "a.json's earlier content removed";
    case Tool::changedOldAAndNewC: return "a.json's earlier content and c.json's new one changed";
    case Tool::rewroteEveryFileEmptyingOldA: return "every file rewritten, a.json's earlier content emptied";
    case Tool::rewroteEveryFileRemovingOldA: return "every file rewritten, a.json's earlier content removed";
    case Tool::rewroteEveryFileEmptyingOldE: return "every file rewritten, e.json's earlier content emptied";
    }
    return "";
}

// Applies the tool to every regular file below the folder; true when it touched the
// contents it is about (only those the batch had moved away from their file, for the
// earlier content of a.json).
bool applyTool(Tool tool, const QString &folder)
{
    bool touched = false;
    const auto files = filesBelow(folder);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QString path = folder + "/" + it.key();
        const bool oldA = it.value() == "a1" && it.key() != "a.json";
        switch (tool) {
        case Tool::nothing: break;
        case Tool::rewroteEveryFile:
            QFile::copy(path, path + ".sync");
            ::rename(QFile::encodeName(path + ".sync").constData(), QFile::encodeName(path).constData());
            touched = true;
            break;
        case Tool::changedOldA:
        case Tool::changedOldAAndNewC:
            if (oldA) {
                writeFile(path + ".sync", "a1, as another program left it");
                ::rename(QFile::encodeName(path + ".sync").constData(), QFile::encodeName(path).constData());
                touched = true;
            }
            if (tool == Tool::changedOldAAndNewC && it.value() == "c0")
                writeFile(path, "c0, as another program left it");
            break;
        case Tool::removedOldA:
            if (oldA) {
                QFile::remove(path);
                touched = true;
            }
            break;
        case Tool::rewroteEveryFileEmptyingOldA:
        case Tool::rewroteEveryFileRemovingOldA:
        case Tool::rewroteEveryFileEmptyingOldE:
            if (it.value() == (tool == Tool::rewroteEveryFileEmptyingOldE ? "e0" : "a1")) {
                touched = true;
                if (tool == Tool::rewroteEveryFileRemovingOldA) {
                    QFile::remove(path);
                    break;
                }
                writeFile(path + ".sync", "");
            } else {
                QFile::copy(path, path + ".sync");
            }
            ::rename(QFile::encodeName(path + ".sync").constData(), QFile::encodeName(path).constData());
            break;
        }
    }
    return touched;
}

} // namespace

// A batch killed at any step, after which a tool rewrote, changed or removed files of the
// folder: the next start puts every file back where every earlier content is found (by
// its bytes, under whatever inode), carries the batch through where an earlier content is
// gone and every new one is there (and says so, naming what was gone), and otherwise puts
// back what it can and leaves nothing of the new generation: a file whose earlier content
// is gone is left without content, what another program left at its name kept aside, and
// named. It never says a restore was undone when it was not, and never writes over or
// removes a content it did not leave.
TEST_F(AtomicFileWrites, ABatchKilledAndThenTouchedByAToolIsWhollyOldOrWhollyNewWhereItCanBe)
{
    const QString pristine = tmp.path() + "/pristine";
    ASSERT_FALSE(store.write("a0", file("a.json")));
    ASSERT_FALSE(store.write("a1", file("a.json")));
    ASSERT_FALSE(store.write("b0", file("sub/b.json")));
    ASSERT_FALSE(store.write("d0", file("sub/d.json")));
    ASSERT_FALSE(store.write("d1", file("sub/d.json")));
    ASSERT_FALSE(store.write("e0", file("e.json")));
    // a.json's earlier backup copy is not the writer's own: it stays as a.json.backup-2.
    QList<AtomicFileWrite> writes = {
        {"a2", file("a.json")}, {"b1", file("sub/b.json")}, {"c0", file("c.json")},
        {{}, file("sub/d.json"), true}, {{}, file("e.json"), true},
    };
    writes[0].keepsEarlierBackup = true;
    const auto before = filesBelow(dir());
    const QMap<QString, QByteArray> oldPrimaries{{"a.json", "a1"}, {"sub/b.json", "b0"}, {"sub/d.json", "d1"},
                                                 {"e.json", "e0"}};
    const QMap<QString, QByteArray> newPrimaries{{"a.json", "a2"}, {"sub/b.json", "b1"}, {"c.json", "c0"}};
    const auto primariesOf = [](const QMap<QString, QByteArray> &files) {
        QMap<QString, QByteArray> primaries;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            if (it.key().endsWith(".json") && !it.key().contains("/.") && !it.key().startsWith(".")
                && !it.key().contains(".corrupt-"))
                primaries.insert(it.key(), it.value());
        }
        return primaries;
    };
    ASSERT_TRUE(QDir().rename(dir(), pristine));
    for (const Tool tool : {Tool::nothing, Tool::rewroteEveryFile, Tool::changedOldA, Tool::removedOldA,
                            Tool::changedOldAAndNewC, Tool::rewroteEveryFileEmptyingOldA,
                            Tool::rewroteEveryFileRemovingOldA, Tool::rewroteEveryFileEmptyingOldE}) {
        const QString lost = tool == Tool::rewroteEveryFileEmptyingOldE ? "e.json" : "a.json";
        bool completed = false;
        for (int killAt = 1; !completed; ++killAt) {
            SCOPED_TRACE(std::string(toolName(tool)) + ", killed at step " + std::to_string(killAt));
            ASSERT_LT(killAt, 100);
            const int status = writeBatchKilledAt(pristine, writes, killAt);
            ASSERT_TRUE(WIFEXITED(status));
            completed = WEXITSTATUS(status) == 0;
            ASSERT_TRUE(completed || WEXITSTATUS(status) == 9);
            const bool pending = AtomicFileStore::exists(file(AtomicBatchJournal::pendingName()));
            // Every new content written (under its temporary name or in place): the batch
            // can be carried through.
            const auto written = filesBelow(dir()).values();
            const bool newWhole = written.contains("a2") && written.contains("b1") && written.contains("c0");
            // The tool empties the file's earlier content at its own name: kept aside then.
            const bool emptiedInPlace = filesBelow(dir()).value(lost) == oldPrimaries.value(lost)
                                        && tool != Tool::rewroteEveryFileRemovingOldA;
            const bool oldGone = applyTool(tool, dir()) && tool != Tool::rewroteEveryFile;
            const auto finished = store.finishInterruptedBatch(dir());
            const QString told = finished.ok() ? QString() : finished.error().description();
            EXPECT_FALSE(told.contains(QStringLiteral("已撤销"))) << told.toStdString();
            const auto now = filesBelow(dir(), ".tmp-");
            if (!pending) {
                // Before the journal, or after the batch took effect: the tool's changes stay.
                EXPECT_TRUE(finished.ok()) << told.toStdString();
                continue;
            }
            if (!oldGone) {
                ASSERT_TRUE(finished.ok()) << told.toStdString();
                EXPECT_EQ(finished.value(), AtomicFileStore::InterruptedBatch::rolledBack);
                if (tool == Tool::changedOldAAndNewC) {
                    EXPECT_EQ(primariesOf(now), oldPrimaries);
                } else {
                    EXPECT_EQ(now, filesBelow(pristine, ".tmp-")) << "every file and backup copy as before";
                }
                continue;
            }
            ASSERT_FALSE(finished.ok());
            EXPECT_TRUE(told.contains(lost + QStringLiteral(" 恢复前的内容已找不到"))) << told.toStdString();
            if (tool != Tool::changedOldAAndNewC && newWhole) {
                // Carried through: wholly new, and said so.
                EXPECT_EQ(finished.error().kind(), AtomicFileStoreError::Kind::batchCompletedInstead);
                EXPECT_TRUE(told.contains(QStringLiteral("已完成这次恢复"))) << told.toStdString();
                EXPECT_EQ(primariesOf(now), newPrimaries);
                EXPECT_EQ(now.value("sub/b.json.backup"), "b0");
                EXPECT_EQ(now.value("sub/d.json.backup-2"), "d1");
                EXPECT_EQ(now.value("e.json.backup"), lost == "e.json" ? "" : "e0");
                EXPECT_EQ(now.value("a.json.backup-2"), "a0");
            } else {
                // Wholly old but the file whose earlier content is gone: nothing of the new
                // generation at any name; what stood at the lost file's name is kept aside.
                EXPECT_EQ(finished.error().kind(), AtomicFileStoreError::Kind::batchPartlyPutBack);
                EXPECT_TRUE(told.contains(QStringLiteral("无法撤销也无法完成这次恢复"))) << told.toStdString();
                auto expected = oldPrimaries;
                expected.remove(lost);
                EXPECT_EQ(primariesOf(now), expected);
                const QString stem = lost.left(lost.size() - 5);
                const QStringList kept = now.keys().filter(QRegularExpression("^" + stem + "\\.corrupt-.*\\.json$"));
                ASSERT_EQ(kept.size(), emptiedInPlace ? 1 : 0);
                for (const QString &name : kept) {
                    EXPECT_EQ(now.value(name), "");
                    EXPECT_TRUE(told.contains(lost + QStringLiteral(" 恢复前的内容已找不到，其现有内容已另存为 ") + name));
                }
            }
            EXPECT_FALSE(AtomicFileStore::exists(file(AtomicBatchJournal::pendingName())));
            EXPECT_EQ(store.finishInterruptedBatch(dir()).value(), AtomicFileStore::InterruptedBatch::none);
        }
    }
}

// A batch that the next start carries through (an earlier content is gone) parks each
// backup copy as the batch does, and parked copies are removed once it has taken effect.
// A backup copy that is not the one the journal recorded (another program put it there
// since) is not parked: it takes the next free "<name>.backup-<N>" and the message names it.
TEST_F(AtomicFileWrites, ABatchCarriedThroughKeepsABackupCopyItDidNotRecord)
{
    const QString pristine = tmp.path() + "/pristine";
    ASSERT_FALSE(store.write("a0", file("a.json")));
    ASSERT_FALSE(store.write("a1", file("a.json")));
    ASSERT_FALSE(store.write("b0", file("b.json")));
    ASSERT_FALSE(store.write("b1", file("b.json")));
    const QList<AtomicFileWrite> writes = {{"a2", file("a.json")}, {"b2", file("b.json")}};
    const QByteArray foreign = "b.json.backup, as another program left it";
    ASSERT_TRUE(QDir().rename(dir(), pristine));
    int kept = 0;
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        ASSERT_LT(killAt, 100);
        const int status = writeBatchKilledAt(pristine, writes, killAt);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0)
            break;
        if (!AtomicFileStore::exists(file(AtomicBatchJournal::pendingName())) || readFile(file("b.json.backup")) != "b0")
            continue;
        // a.json's earlier content goes, b.json's backup copy is another program's now.
        const auto files = filesBelow(dir());
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            if (it.value() == "a1")
                QFile::remove(dir() + "/" + it.key());
        }
        writeFile(file("b.json.backup"), foreign);
        const auto finished = store.finishInterruptedBatch(dir());
        const QString told = finished.ok() ? QString() : finished.error().description();
        const auto now = filesBelow(dir());
        // Left where it is, or kept aside and named; never removed.
        ASSERT_EQ(now.keys(foreign).size(), 1) << told.toStdString();
        if (now.keys(foreign).first() == "b.json.backup")
            continue;
        EXPECT_EQ(now.keys(foreign).first(), "b.json.backup-2");
        EXPECT_TRUE(told.contains(
            QStringLiteral("b.json.backup 不是恢复前的备份副本（其他程序放在那里），已保留为 b.json.backup-2")))
            << told.toStdString();
        ++kept;
    }
    EXPECT_GT(kept, 0) << "no step left the batch to be carried through past that backup copy";
}

// A file written over an earlier backup copy that is not the writer's own keeps that copy
// under the first free "<name>.backup-<N>" (one made there meanwhile stays, the next name
// is taken), unless its bytes are still there: the file's own, or a kept copy's.
TEST_F(AtomicFileWrites, AnEarlierBackupCopyThatIsNotTheWritersOwnIsKept)
{
    const struct
    {
        const char *what;
        QByteArray earlier;      // the backup copy before the batch
        QByteArray keptAlready;  // "a.json.backup-2" before the batch (none when empty)
        bool madeMeanwhile;      // a file is made at the first free name just before the rename
        const char *keptAs;      // where the earlier copy is afterwards (empty: not kept again)
    } rows[] = {
        {"kept", "a0", "", false, "a.json.backup-2"},
        {"kept past a file made meanwhile", "a0", "", true, "a.json.backup-3"},
        {"kept past an earlier kept copy", "a0", "a-earlier", false, "a.json.backup-3"},
        {"not kept again: a kept copy holds its bytes", "a0", "a0", false, ""},
        {"not kept: the file holds its bytes", "a1", "", false, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QDir(dir()).removeRecursively();
        writeFile(file("a.json.backup"), row.earlier);
        writeFile(file("a.json"), "a1");
        if (!row.keptAlready.isEmpty())
            writeFile(file("a.json.backup-2"), row.keptAlready);
        const QString firstFree = file(row.keptAlready.isEmpty() ? "a.json.backup-2" : "a.json.backup-3");
        store.setFaultInjector([&](AtomicFileStore::Step s, const QString &path) -> std::optional<FileError> {
            if (row.madeMeanwhile && s == AtomicFileStore::Step::rename && path == firstFree
                && !AtomicFileStore::exists(path))
                writeFile(path, "theirs");
            return std::nullopt;
        });
        AtomicFileWrite write{"a2", file("a.json")};
        write.keepsEarlierBackup = true;
        ASSERT_FALSE(store.writeBatch({write}));
        store.setFaultInjector({});
        auto expected = QMap<QString, QByteArray>{{"a.json", "a2"}, {"a.json.backup", "a1"}};
        if (!row.keptAlready.isEmpty())
            expected.insert("a.json.backup-2", row.keptAlready);
        if (row.madeMeanwhile)
            expected.insert("a.json.backup-2", "theirs");
        if (*row.keptAs)
            expected.insert(row.keptAs, row.earlier);
        EXPECT_EQ(filesBelow(dir()), expected);
    }
}
