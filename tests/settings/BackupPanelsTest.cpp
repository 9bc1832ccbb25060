// The backup, restore, export and import commands with their panels, driven through the
// real file dialogs against private data directories.
#include "PanelDriver.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/JsonFileLimits.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "settings/FullBackupPanels.h"
#include "settings/JsonFilePanels.h"
#include "settings/ShareablePresetPanels.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

struct Installation
{
    QTemporaryDir base;
    KestavonPaths paths{base.path()};
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store = std::make_unique<ConfigStore>(paths, &files);
    std::unique_ptr<WakeSettingsStore> wake = std::make_unique<WakeSettingsStore>(paths, store.get(), &files);
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class PanelCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        ASSERT_TRUE(files.isValid());
    }
    QString file(const QString &name) const { return files.filePath(name); }
    QTemporaryDir files; // where the user keeps their backups
};

// The restore command, and the end of the restore it started (on the store's own thread).
PanelCommandOutcome restoreAndWait(ConfigStore &store, WakeSettingsStore &wake)
{
    QSignalSpy finished(&store, &ConfigStore::fullBackupRestoreFinished);
    const PanelCommandOutcome started = FullBackupPanels::restore(store, wake);
    if (started.message || !store.isRestoringFullBackup())
        return started;
    EXPECT_FALSE(started.message.has_value());
    if (!QTest::qWaitFor([&] { return finished.count() == 1; }, 60000))
        return {false, QStringLiteral("the restore did not end")};
    return FullBackupPanels::restoreOutcome(finished.at(0).at(0).toString());
}

// Runs a command and answers any file panel it shows by cancelling it; says whether one
// showed.
bool showedAPanel(const std::function<void()> &command)
{
    bool shown = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            shown = true;
            dialog->reject();
        }
    });
    watch.start();
    command();
    return shown;
}

ActionItem longText(int n, const QString &content)
{
    ActionItem a;
    a.id = JsonFields::newUUID();
    a.type = ActionType::text;
    a.label = QStringLiteral("长文本 %1").arg(n);
    a.content = content;
    a.icon = QStringLiteral("text.bubble.fill");
    return a;
}

// The import's steps as the settings window takes them: the panel, the reading, the merge.
PanelCommandOutcome importWithPanel(AppConfiguration &draft, const QString &scopeTitle)
{
    const std::optional<QString> chosen = ShareablePresetPanels::chooseImportFile();
    if (!chosen)
        return {};
    const auto read = ShareablePresetPanels::readImport(*chosen);
    if (!read.ok())
        return {false, QStringLiteral("导入失败：") + read.error()};
    return {true, ShareablePresetPanels::importDoneText(scopeTitle, draft.mergeImportedPreset(read.value()))};
}

} // namespace

TEST_F(PanelCommands, BackUpThenRestoreElsewhere)
{
    Installation source;
    source.store->addAppProfile(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    source.wake->setMouseButton(WheelMouseButton::sideBack);
    QSignalSpy flush(source.store.get(), &ConfigStore::kestavonFlushSettingsDraft);

    QString title, suggested;
    kvtest::whenFileDialogShows([&](QFileDialog *d) {
        title = d->windowTitle();
        suggested = kvtest::suggestedName(d);
        kvtest::chooseFile(d, file(QStringLiteral("mine.json")));
    });
    const auto backedUp = FullBackupPanels::backUp(*source.store, *source.wake, nullptr,
                                                   QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_TRUE(backedUp.succeeded);
    EXPECT_EQ(backedUp.message, QStringLiteral("本机完整配置已备份。"));
    EXPECT_EQ(flush.count(), 1);
    EXPECT_EQ(title, QStringLiteral("备份本机配置（包含全部设置）"));
    EXPECT_EQ(suggested, QStringLiteral("kestavon-local-backup-20260304-050607.json"));
    ASSERT_TRUE(KestavonFullBackup::decodeJSON(readFile(file(QStringLiteral("mine.json")))).ok());

    Installation target;
    kvtest::whenFileDialogShows([&](QFileDialog *d) {
        title = d->windowTitle();
        kvtest::chooseFile(d, file(QStringLiteral("mine.json")));
    });
    const auto restored = restoreAndWait(*target.store, *target.wake);
    EXPECT_TRUE(restored.succeeded);
    EXPECT_EQ(restored.message, QStringLiteral("本机完整配置已恢复。失效的文件访问权限需要在对应动作中重新选择。"));
    EXPECT_EQ(title, QStringLiteral("恢复本机配置（包含全部设置）"));
    EXPECT_EQ(target.store->appProfileBindings(), source.store->appProfileBindings());
    EXPECT_EQ(target.wake->settings().mouseButton, WheelMouseButton::sideBack);
}

TEST_F(PanelCommands, CancelledPanelsShowNothing)
{
    Installation in;
    kvtest::whenFileDialogShows([](QFileDialog *d) { d->reject(); });
    const auto backedUp = FullBackupPanels::backUp(*in.store, *in.wake);
    EXPECT_FALSE(backedUp.message.has_value());

    const QByteArray configBefore = readFile(in.store->configURL());
    kvtest::whenFileDialogShows([](QFileDialog *d) { d->reject(); });
    const auto restored = FullBackupPanels::restore(*in.store, *in.wake);
    EXPECT_FALSE(restored.message.has_value());
    EXPECT_EQ(readFile(in.store->configURL()), configBefore);
}

TEST_F(PanelCommands, FailuresCarryTheirPrefix)
{
    // A profile whose file cannot be read: no panel, no file.
    Installation broken;
    const QUuid id = *broken.store->addAppProfile(QStringLiteral("org.gnome.Terminal"), QStringLiteral("终端"));
    QFile::remove(broken.store->profileURL(id));
    const auto backedUp = FullBackupPanels::backUp(*broken.store, *broken.wake);
    EXPECT_FALSE(backedUp.succeeded);
    EXPECT_EQ(backedUp.message, QStringLiteral("备份失败：无法读取「终端」的应用配置，未生成不完整备份。"));

    // A file that is not a backup: nothing changes.
    Installation in;
    writeFile(file(QStringLiteral("preset.json")),
              R"({"version":1,"actions":[],"folders":[],"layout":{"sectorCount":8,"slots":[]}})");
    const QByteArray configBefore = readFile(in.store->configURL());
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, file(QStringLiteral("preset.json"))); });
    const auto restored = restoreAndWait(*in.store, *in.wake);
    EXPECT_FALSE(restored.succeeded);
    EXPECT_EQ(restored.message, QStringLiteral("恢复失败：无法识别的 Kestavon 本机配置备份。"));
    EXPECT_EQ(readFile(in.store->configURL()), configBefore);

    // A chosen file that cannot be read (a FIFO: opening it would wait for a writer):
    // told with the reader's text, nothing changes.
    const QString fifo = file(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, fifo); });
    const auto unread = restoreAndWait(*in.store, *in.wake);
    EXPECT_FALSE(unread.succeeded);
    EXPECT_EQ(unread.message, QStringLiteral("恢复失败：") + readJSONFile(fifo).error->description);
    EXPECT_TRUE(unread.message->startsWith(QStringLiteral("恢复失败：无法读取文件“") + fifo + QStringLiteral("”")));
    EXPECT_EQ(readFile(in.store->configURL()), configBefore);
}

TEST_F(PanelCommands, ExportFromOneProfileImportIntoAnother)
{
    Installation in;
    const AppConfiguration global = in.store->configuration(ProfileSelection::defaultProfile());
    QString title, suggested;
    kvtest::whenFileDialogShows([&](QFileDialog *d) {
        title = d->windowTitle();
        suggested = kvtest::suggestedName(d);
        kvtest::chooseFile(d, file(suggested));
    });
    const auto exported = ShareablePresetPanels::exportActivePreset(global, QStringLiteral("全局"));
    EXPECT_EQ(title, QStringLiteral("导出预设（只含快捷键、快捷输入、监视器）"));
    EXPECT_EQ(suggested, QStringLiteral("kestavon-wheel-全局-默认.json"));
    EXPECT_EQ(exported.message, QStringLiteral("「全局 · 默认」可分享预设已导出。"));

    const QUuid id = *in.store->addAppProfile(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    AppConfiguration draft = in.store->configuration(ProfileSelection::app(id));
    const int presetsBefore = draft.wheelPresets.size();
    kvtest::whenFileDialogShows([&](QFileDialog *d) {
        title = d->windowTitle();
        kvtest::chooseFile(d, file(suggested));
    });
    const auto imported = importWithPanel(draft, QStringLiteral("Firefox"));
    EXPECT_EQ(title, QStringLiteral("导入预设"));
    EXPECT_TRUE(imported.succeeded);
    // The built-in actions of a new profile match the exported ones (by keys and text).
    EXPECT_EQ(imported.message, QStringLiteral("「Firefox」可分享预设导入完成。新增 0 个动作，复用当前配置库中已有 8 个。"));
    EXPECT_EQ(draft.wheelPresets.size(), presetsBefore + 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(draft.slotContent(draft.activeWheelPreset().layout.slotIDs[i]).displayLabel(),
                  global.slotContent(global.activeWheelPreset().layout.slotIDs[i]).displayLabel());

    // Not a preset file: the draft stays as it was.
    writeFile(file(QStringLiteral("notes.json")), "{\"hello\": true}");
    const AppConfiguration unchanged = draft;
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, file(QStringLiteral("notes.json"))); });
    const auto rejected = importWithPanel(draft, QStringLiteral("Firefox"));
    EXPECT_FALSE(rejected.succeeded);
    EXPECT_EQ(rejected.message, QStringLiteral("导入失败：无法识别的轮盘配置文件格式。"));
    EXPECT_EQ(draft, unchanged);
}

// A preset file past the import's size bound (here a sparse file of 1 GB) is refused
// with the bound in the message, and the draft stays as it was.
TEST_F(PanelCommands, AnImportPastTheSizeBoundIsRefusedNamingTheBound)
{
    Installation in;
    const QString huge = file(QStringLiteral("huge.json"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1,"actions":[],"folders":[],"layout":{"sectorCount":8,"slots":[]}})");
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    AppConfiguration draft = in.store->configuration(ProfileSelection::defaultProfile());
    const AppConfiguration unchanged = draft;
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, huge); });
    const auto refused = importWithPanel(draft, QStringLiteral("全局"));
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.message, QStringLiteral("导入失败：预设文件超过 4 MiB（4,194,304 字节）的大小上限。"));
    EXPECT_EQ(draft, unchanged);
}

// An export that "导入预设" would refuse is refused before its panel, in the import's
// words: a text the edit sheet took before its bound counted characters, and texts that
// together make the file larger than the import reads.
TEST_F(PanelCommands, AnExportTheImportWouldRefuseIsRefusedBeforeItsPanel)
{
    Installation in;
    const AppConfiguration global = in.store->configuration(ProfileSelection::defaultProfile());
    const struct
    {
        const char *what;
        QList<QString> texts;
        QString message;
    } rows[] = {
        {"a text of 1,000,001 characters",
         {QString(1'000'001, QLatin1Char('a'))},
         QStringLiteral("导出失败：预设中有动作或分组的文字超过 100 万个字符的上限。")},
        {"two texts of 700,000 Chinese characters",
         {QString(700'000, QChar(0x654F)), QString(700'000, QChar(0x6377))},
         QStringLiteral("导出失败：预设文件超过 4 MiB（4,194,304 字节）的大小上限。")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        AppConfiguration draft = global;
        for (int i = 0; i < row.texts.size(); ++i) {
            draft.actions.append(longText(i, row.texts.at(i)));
            draft.assignAction(draft.actions.last().id, i);
        }
        PanelCommandOutcome exported;
        EXPECT_FALSE(showedAPanel([&] { exported = ShareablePresetPanels::exportActivePreset(draft, QStringLiteral("全局")); }));
        EXPECT_FALSE(exported.succeeded);
        EXPECT_EQ(exported.message, row.message);
        EXPECT_TRUE(QDir(files.path()).isEmpty());
    }
}

// A backup larger than a restore reads (64 MiB) is refused before its panel, in the
// restore's words; the restore of such a file names the same bound.
TEST_F(PanelCommands, ABackupPastTheRestoresSizeBoundIsRefusedBeforeItsPanel)
{
    Installation in;
    // Two profiles of twelve texts of 1,000,000 Chinese characters: about 36 MB each.
    const QString text(1'000'000, QChar(0x654F));
    AppConfiguration global = in.store->configuration(ProfileSelection::defaultProfile());
    const QUuid id = *in.store->addAppProfile(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    AppConfiguration firefox = in.store->configuration(ProfileSelection::app(id));
    for (int i = 0; i < 12; ++i) {
        global.actions.append(longText(i, text));
        firefox.actions.append(longText(i, text));
    }
    ASSERT_EQ(in.store->saveConfiguration(global, ProfileSelection::defaultProfile()), QString());
    ASSERT_EQ(in.store->saveConfiguration(firefox, ProfileSelection::app(id)), QString());

    PanelCommandOutcome backedUp;
    EXPECT_FALSE(showedAPanel([&] { backedUp = FullBackupPanels::backUp(*in.store, *in.wake); }));
    EXPECT_FALSE(backedUp.succeeded);
    EXPECT_EQ(backedUp.message, QStringLiteral("备份失败：本机配置备份超过 64 MiB（67,108,864 字节）的大小上限。"));
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    // A file that large offered to the restore.
    const QString huge = file(QStringLiteral("huge.json"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(maximumJSONFileBytes + 1));
    }
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, huge); });
    const auto restored = restoreAndWait(*in.store, *in.wake);
    EXPECT_FALSE(restored.succeeded);
    EXPECT_EQ(restored.message, QStringLiteral("恢复失败：本机配置备份超过 64 MiB（67,108,864 字节）的大小上限。"));
}

// A profile's name goes into the messages as it is: a "%1" or "%3" in it is no place for
// the counts.
TEST_F(PanelCommands, NamesWithPercentSignsStayWholeInTheMessages)
{
    Installation in;
    const AppConfiguration global = in.store->configuration(ProfileSelection::defaultProfile());
    kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, file(QStringLiteral("p.json"))); });
    ASSERT_TRUE(ShareablePresetPanels::exportActivePreset(global, QStringLiteral("全局")).succeeded);
    for (const QString &title : {QStringLiteral("测试%1应用"), QStringLiteral("%2%3"), QStringLiteral("100%")}) {
        SCOPED_TRACE(title.toStdString());
        const QUuid id = *in.store->addAppProfile(QStringLiteral("org.example.") + QString::number(qHash(title)), title);
        AppConfiguration draft = in.store->configuration(ProfileSelection::app(id));
        kvtest::whenFileDialogShows([&](QFileDialog *d) { kvtest::chooseFile(d, file(QStringLiteral("p.json"))); });
        const auto imported = importWithPanel(draft, title);
        EXPECT_EQ(imported.message, QStringLiteral("「") + title
                                        + QStringLiteral("」可分享预设导入完成。新增 0 个动作，复用当前配置库中已有 8 个。"));
    }
}

// A full backup holds every script and note: whether the file is new or one the user
// chose to replace, only its owner may read it; a preset file keeps the usual mode.
TEST_F(PanelCommands, TheBackupFileIsOwnerOnly)
{
    Installation in;
    const mode_t old = ::umask(022);
    writeFile(file(QStringLiteral("old.json")), "{}");
    QFile(file(QStringLiteral("old.json")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    for (const QString &name : {QStringLiteral("new.json"), QStringLiteral("old.json")}) {
        kvtest::whenFileDialogShows([&](QFileDialog *d) {
            d->setOption(QFileDialog::DontConfirmOverwrite); // the user agrees to replace old.json
            kvtest::chooseFile(d, file(name));
        });
        const auto backedUp = FullBackupPanels::backUp(*in.store, *in.wake);
        EXPECT_TRUE(backedUp.succeeded) << name.toStdString();
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(file(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
        EXPECT_TRUE(KestavonFullBackup::decodeJSON(readFile(file(name))).ok());
    }
    EXPECT_FALSE(writeJSONFileAtomically("{}", file(QStringLiteral("preset.json"))).error);
    EXPECT_TRUE(QFile(file(QStringLiteral("preset.json"))).permissions() & QFileDevice::ReadOther);
    ::umask(old);
}
