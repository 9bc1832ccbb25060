#include "support/ActionFixtures.h"
#include "support/ManualDebounceTimer.h"
#include "support/QtTestPrinters.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/SettingsDraftSaveRequest.h"
#include "model/WakeSettingsStore.h"

#include "HostileFiles.h"
#include "ModelFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <tuple>

using namespace modeltest;

namespace {

class ConfigStoreFiles : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    AtomicFileStore files;
    QString base() const { return tmp.path(); }
    QString data() const { return tmp.path() + "/Kestavon"; }
    QString path(const QString &name) const { return data() + "/" + name; }
    std::unique_ptr<ConfigStore> start()
    {
        return std::make_unique<ConfigStore>(KestavonPaths(base()), &files);
    }
    void put(const QString &name, const QByteArray &bytes) { writeFile(path(name), bytes); }
    static QByteArray encode(const QList<AppProfileBinding> &b)
    {
        return JsonFields::encode(AppProfileBinding::listToJson(b));
    }
    static QByteArray encode(const QList<ActionItem> &a)
    {
        return JsonFields::encode(ActionItem::listToJson(a));
    }
    static AppConfiguration normalizedDefault()
    {
        return ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration());
    }
};

using kvtest::stickyNote;

ActionItem textAction(const QString &label, const QString &content)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::text;
    a.label = label;
    a.content = content;
    a.icon = QStringLiteral("text.bubble.fill");
    return a;
}

// What a save refused for its size says, word for word.
QString tooLargeMessage(const QString &file, const QString &bound)
{
    return QStringLiteral("保存 ") + file + QStringLiteral(" 失败：内容超过 ") + bound
           + QStringLiteral("的大小上限，写入后将无法载入。文件保持原样，请缩短其中较长的文字。");
}

} // namespace

TEST_F(ConfigStoreFiles, FirstStartWritesTheDefaults)
{
    auto store = start();
    EXPECT_TRUE(store->persistenceMessage().isNull());
    const auto bytes = readFile(path("config.json"));
    ASSERT_TRUE(bytes);
    const auto config = AppConfiguration::decode(*bytes);
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value(), store->defaultConfiguration());
    ASSERT_EQ(config.value().actions.size(), 10);
    ASSERT_EQ(config.value().wheelPresets.size(), 1);
    EXPECT_EQ(config.value().wheelPresets[0].name, QStringLiteral("默认"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(config.value().wheelPresets[0].layout.slotIDs[i], config.value().actions[i].id);
    // Pretty-printed, sorted keys, upper-case UUIDs, no null optionals.
    EXPECT_TRUE(bytes->startsWith("{\n    \"actions\": [\n"));
    EXPECT_FALSE(bytes->contains("\"shortcut\": null"));
    EXPECT_TRUE(bytes->contains(JsonFields::uuidText(config.value().activeWheelPresetID).toLatin1()));
    const QRegularExpression uuidLike("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    int uuids = 0;
    for (const auto &m : uuidLike.globalMatch(QString::fromUtf8(*bytes))) {
        EXPECT_EQ(m.captured(), m.captured().toUpper());
        ++uuids;
    }
    EXPECT_EQ(uuids, 10 + 8 + 2); // actions, ring slots, preset id, active id

    const auto notes = ActionItem::listFromJson(QJsonDocument::fromJson(*readFile(path("sticky-notes.json"))).array());
    ASSERT_TRUE(notes.ok());
    ASSERT_EQ(notes.value().size(), 1);
    EXPECT_EQ(notes.value()[0].label, QStringLiteral("会议要点"));
    EXPECT_EQ(notes.value()[0].content, QStringLiteral("• 讨论主题\n• 关键结论\n• 待办事项"));
    EXPECT_EQ(store->globalStickyNotes(), notes.value());
    EXPECT_FALSE(AtomicFileStore::exists(path("app-profiles.json")));
    EXPECT_EQ(mode(data()), 0700);
    EXPECT_EQ(mode(path("profiles")), 0700);
    EXPECT_EQ(mode(path("config.json")), 0600);

    // A second start reads what the first wrote and writes nothing new.
    const QByteArray before = *readFile(path("config.json"));
    auto again = start();
    EXPECT_EQ(again->defaultConfiguration(), store->defaultConfiguration());
    EXPECT_EQ(readFile(path("config.json")), before);
    EXPECT_FALSE(AtomicFileStore::exists(path("config.json.backup")) && readFile(path("config.json.backup")) != before);
}

TEST_F(ConfigStoreFiles, DamagedConfigIsRestoredFromItsBackupAndKept)
{
    const QByteArray good = normalizedDefault().encoded();
    put("config.json", "\x01garbage{");
    put("config.json.backup", good);
    auto store = start();
    EXPECT_EQ(readFile(path("config.json")), good);
    EXPECT_EQ(readFile(path("config.json.backup")), good);
    const QStringList corrupt = entries(data()).filter(QRegularExpression("^config\\.corrupt-[0-9A-F-]{36}\\.json$"));
    ASSERT_EQ(corrupt.size(), 1);
    EXPECT_EQ(readFile(path(corrupt[0])), QByteArray("\x01garbage{"));
    EXPECT_EQ(store->persistenceMessage(),
              QStringLiteral("已从备份恢复 config.json，损坏文件保留为 ") + corrupt[0] + QStringLiteral("。"));
}

TEST_F(ConfigStoreFiles, DamagedConfigWithoutBackupIsNeverOverwritten)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", "not json at all"},
        {"empty", ""},
        {"wrong JSON type", "[1, 2, 3]"},
        {"truncated", normalizedDefault().encoded().left(200)},
        {"decoder rejects", R"({"actions": [{"id": "x", "type": "text", "label": "a"}], "layout": {"sectorCount": 8, "slots": []}})"},
    };
    for (const auto &c : cases) {
        QDir(data()).removeRecursively();
        put("config.json", c.bytes);
        auto store = start();
        EXPECT_EQ(readFile(path("config.json")), c.bytes) << c.name;
        EXPECT_FALSE(AtomicFileStore::exists(path("config.json.backup"))) << c.name;
        EXPECT_EQ(store->persistenceMessage(), QStringLiteral("无法读取 config.json 及其备份，已保留原文件。")) << c.name;
        EXPECT_EQ(store->defaultConfiguration().actions.size(), 10) << c.name;
    }
}

TEST_F(ConfigStoreFiles, MissingConfigComesBackFromItsBackup)
{
    const QByteArray good = normalizedDefault().encoded();
    put("config.json.backup", good);
    put("sticky-notes.json", encode(QList<ActionItem>{}));
    auto store = start();
    EXPECT_EQ(readFile(path("config.json")), good);
    EXPECT_EQ(store->persistenceMessage(), QStringLiteral("已从备份恢复 config.json，损坏文件保留为 无。"));
}

TEST_F(ConfigStoreFiles, OnlyTheFirstStartUpProblemIsShown)
{
    put("config.json", "bad");
    put("app-profiles.json", "bad");
    put("sticky-notes.json", encode(QList<ActionItem>{}));
    auto store = start();
    EXPECT_EQ(store->persistenceMessage(), QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
    EXPECT_EQ(readFile(path("config.json")), QByteArray("bad"));
}

TEST_F(ConfigStoreFiles, LegacyDocumentIsSplitIntoTheCurrentFiles)
{
    AppConfiguration profileA = ConfigStore::newDefaultConfiguration();
    profileA.wheelEnabled = false;
    const AppConfiguration profileB = ConfigStore::newDefaultConfiguration();
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    QJsonObject doc;
    doc.insert("defaultProfile", QJsonObject{{"actions", QJsonArray()},
                                             {"layout", QJsonObject{{"sectorCount", 6}, {"slots", QJsonArray()}}}});
    doc.insert("appProfiles",
               QJsonArray{QJsonObject{{"id", JsonFields::uuidText(a)}, {"bundleIdentifier", "org.a"},
                                      {"displayName", "A"}, {"profile", profileA.toJson()}},
                          QJsonObject{{"id", JsonFields::uuidText(b)}, {"bundleIdentifier", "org.b"},
                                      {"displayName", "B"}, {"profile", profileB.toJson()}}});
    put("config.json", JsonFields::encode(doc));
    put("app-profiles.json", encode(QList<AppProfileBinding>{{QUuid::createUuid(), "x", "X", false}}));
    put("sticky-notes.json", encode(QList<ActionItem>{}));
    auto store = start();

    const auto config = AppConfiguration::decode(*readFile(path("config.json")));
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value(), store->defaultConfiguration());
    EXPECT_EQ(config.value().wheelPresets[0].layout.slotIDs.size(), 8);
    const QList<AppProfileBinding> expected = {{a, "org.a", "A", true}, {b, "org.b", "B", true}};
    EXPECT_EQ(store->appProfileBindings(), expected);
    EXPECT_EQ(AppProfileBinding::listFromJson(QJsonDocument::fromJson(*readFile(path("app-profiles.json"))).array()).value(),
              expected);
    EXPECT_EQ(readFile(store->profileURL(a)), profileA.encoded());
    EXPECT_EQ(readFile(store->profileURL(b)), profileB.encoded());
    EXPECT_TRUE(store->persistenceMessage().isNull());
}

TEST_F(ConfigStoreFiles, LumbriskConfigIsCopiedWhenTheDataFolderHasNone)
{
    AppConfiguration c = normalizedDefault();
    c.actions.removeLast();
    writeFile(base() + "/Quennet/other", "x"); // adopted as the data folder
    writeFile(base() + "/Lumbrisk/config.json", c.encoded());
    auto store = start();
    EXPECT_EQ(store->defaultConfiguration().actions, c.actions);
    EXPECT_TRUE(AtomicFileStore::exists(path("other")));
    EXPECT_TRUE(AtomicFileStore::exists(base() + "/Lumbrisk/config.json"));
}

TEST_F(ConfigStoreFiles, LoadRepairsActionsAndWritesThemBack)
{
    QTemporaryDir folder;
    AppConfiguration c = normalizedDefault();
    ActionItem mac;
    mac.id = QUuid::createUuid();
    mac.type = ActionType::macShortcut;
    mac.label = "flow";
    mac.icon = "apple.shortcuts";
    mac.securityScopedBookmark = QByteArray("bm");
    mac.securityScopedPath = "/x";
    ActionItem open;
    open.id = QUuid::createUuid();
    open.type = ActionType::openApp;
    open.label = "dir";
    open.content = folder.path();
    open.icon = "folder.fill";
    c.actions << mac << open;
    put("config.json", c.encoded());
    put("sticky-notes.json", encode(QList<ActionItem>{}));
    auto store = start();
    const auto written = AppConfiguration::decode(*readFile(path("config.json"))).value();
    EXPECT_EQ(written, store->defaultConfiguration());
    EXPECT_EQ(written.actions[10].icon, QStringLiteral("wand.and.stars"));
    EXPECT_FALSE(written.actions[10].securityScopedBookmark);
    EXPECT_FALSE(written.actions[10].securityScopedPath);
    EXPECT_EQ(written.actions[11].openTarget, QuickOpenTarget::folder);
    EXPECT_EQ(readFile(path("config.json.backup")), c.encoded());
}

TEST_F(ConfigStoreFiles, FrontApplicationResolution)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), off = QUuid::createUuid();
    put("app-profiles.json", encode(QList<AppProfileBinding>{{a, "org.a", "A", true},
                                                               {b, "org.b", "B", false},
                                                               {off, "org.a", "A2", true},
                                                               {QUuid::createUuid(), "org.c", "C", true}}));
    auto store = start();
    const struct {
        bool own;
        std::optional<QString> bundle;
        std::optional<ProfileSelection> editing;
        ProfileSelection expected;
    } cases[] = {
        {false, QStringLiteral("org.a"), std::nullopt, ProfileSelection::app(a)},
        {false, QStringLiteral("ORG.A"), std::nullopt, ProfileSelection::defaultProfile()},
        {false, QStringLiteral("org.b"), std::nullopt, ProfileSelection::defaultProfile()},
        {false, std::nullopt, std::nullopt, ProfileSelection::defaultProfile()},
        {true, QStringLiteral("org.a"), std::nullopt, ProfileSelection::defaultProfile()},
        {true, std::nullopt, ProfileSelection::app(a), ProfileSelection::app(a)},
        {true, std::nullopt, ProfileSelection::app(b), ProfileSelection::defaultProfile()},
        {true, std::nullopt, ProfileSelection::app(QUuid::createUuid()), ProfileSelection::defaultProfile()},
    };
    for (const auto &c : cases) {
        store->setFrontmostApplicationProvider({[&c] { return c.own; }, [&c] { return c.bundle; }});
        store->setSettingsWheelProfileSelection(c.editing);
        EXPECT_EQ(store->profileSelectionForFrontmostApp(), c.expected) << c.bundle.value_or("-").toStdString();
    }
    ConfigStore::FrontmostApplicationProvider none;
    store->setFrontmostApplicationProvider(none);
    EXPECT_EQ(store->profileSelectionForFrontmostApp(), ProfileSelection::defaultProfile());
}

TEST_F(ConfigStoreFiles, ApplicationProfilesAreReadFromDiskEveryTime)
{
    auto store = start();
    const auto id = store->addAppProfile("org.a", "A");
    ASSERT_TRUE(id);
    EXPECT_FALSE(store->addAppProfile("org.a", "Again"));
    EXPECT_EQ(store->appProfileBindings().size(), 1);
    EXPECT_FALSE(store->appProfileBindings()[0].configEnabled);

    AppConfiguration edited = store->configuration(ProfileSelection::app(*id));
    EXPECT_EQ(edited.actions.size(), 11); // ten defaults + the global note
    AppConfiguration onDisk = AppConfiguration::decode(*readFile(store->profileURL(*id))).value();
    onDisk.wheelEnabled = false;
    files.write(onDisk.encoded(), store->profileURL(*id));
    EXPECT_FALSE(store->configuration(ProfileSelection::app(*id)).wheelEnabled);

    // A missing profile file gives a new default configuration that is not written.
    const QUuid ghost = QUuid::createUuid();
    EXPECT_EQ(store->configuration(ProfileSelection::app(ghost)).actions.size(), 11);
    EXPECT_FALSE(AtomicFileStore::exists(store->profileURL(ghost)));

    // A damaged profile file reports each time and gives defaults.
    put("profiles/" + JsonFields::uuidText(*id) + ".json", "{");
    QFile::remove(store->profileURL(*id) + ".backup");
    store->clearPersistenceMessage();
    EXPECT_TRUE(store->configuration(ProfileSelection::app(*id)).wheelEnabled);
    EXPECT_EQ(store->persistenceMessage(), QStringLiteral("无法读取 %1.json 及其备份，已保留原文件。").arg(JsonFields::uuidText(*id)));
}

// A change written straight back to a profile starts from what the settings window shows
// of it; only a profile file that is there but cannot be read gives nothing (and the
// reason) instead of the defaults, so that the write does not replace it.
TEST_F(ConfigStoreFiles, AConfigurationToChangeIsTheShownOneUnlessTheFileCannotBeRead)
{
    auto store = start();
    const auto id = store->addAppProfile("org.a", "A");
    ASSERT_TRUE(id);
    const QString file = store->profileURL(*id);
    const AppConfiguration written = AppConfiguration::decode(*readFile(file)).value();
    // A file in need of every repair the store makes.
    AppConfiguration rough = written;
    rough.actions[0].icon.reset();
    rough.actions[1].securityScopedBookmark = QByteArray("old");
    ActionItem open;
    open.id = QUuid::createUuid();
    open.type = ActionType::openApp;
    open.label = QStringLiteral("A");
    open.bundleIdentifier = QStringLiteral("org.a");
    rough.actions.append(open);
    WheelFolder folder;
    folder.id = QUuid::createUuid();
    folder.slotIDs = {open.id};
    rough.wheelPresets[0].folders = {folder};
    rough.wheelPresets[0].layout.sectorCount = 3;
    rough.wheelPresets[0].layout.slotIDs.resize(3);
    const AppConfiguration repaired = ConfigStore::normalizedConfiguration(rough);
    ASSERT_NE(repaired, rough);
    // The shown configuration is repaired once; a second repair changes nothing.
    EXPECT_EQ(ConfigStore::normalizedConfiguration(repaired), repaired);

    // New defaults differ only in their fresh ids: each id becomes its order of appearance.
    auto withFreshIDsNumbered = [](const AppConfiguration &c) {
        QString text = QString::fromUtf8(c.encoded());
        const QRegularExpression uuid(QStringLiteral("[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}"));
        QStringList seen;
        for (QRegularExpressionMatch m = uuid.match(text); m.hasMatch(); m = uuid.match(text, m.capturedStart() + 1)) {
            if (!seen.contains(m.captured()))
                seen << m.captured();
            text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("#%1").arg(seen.indexOf(m.captured())));
        }
        return text.toStdString();
    };
    struct Row
    {
        const char *name;
        ProfileSelection selection;
        std::optional<QByteArray> bytes; // the profile file written first (none: removed)
        bool readable;
    };
    const QUuid ghost = QUuid::createUuid();
    const Row rows[] = {
        {"the default profile", ProfileSelection::defaultProfile(), std::nullopt, true},
        {"a profile as written", ProfileSelection::app(*id), written.encoded(), true},
        {"a profile in need of repairs", ProfileSelection::app(*id), rough.encoded(), true},
        {"a profile without a file", ProfileSelection::app(ghost), std::nullopt, true},
        {"a damaged profile file without a backup", ProfileSelection::app(*id), QByteArray("{"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.bytes) {
            writeFile(file, *row.bytes);
            QFile::remove(file + ".backup");
        }
        store->clearPersistenceMessage();
        QString failure;
        const std::optional<AppConfiguration> toChange = store->configurationToChange(row.selection, &failure);
        const AppConfiguration shown = store->configuration(row.selection);
        if (row.readable) {
            ASSERT_TRUE(toChange);
            EXPECT_TRUE(failure.isNull());
            EXPECT_EQ(withFreshIDsNumbered(*toChange), withFreshIDsNumbered(shown));
        } else {
            EXPECT_FALSE(toChange);
            EXPECT_FALSE(failure.isNull());
            EXPECT_EQ(failure, store->persistenceMessage());
            EXPECT_EQ(withFreshIDsNumbered(shown),
                      withFreshIDsNumbered(store->configuration(ProfileSelection::app(ghost))));
        }
    }
    // What the repaired file shows.
    writeFile(file, rough.encoded());
    EXPECT_EQ(store->configuration(ProfileSelection::app(*id)),
              AppConfiguration::withGlobalStickyNotes(store->globalStickyNotes(), repaired));
}

TEST_F(ConfigStoreFiles, SavingAndProfileOperationsPostTheirChange)
{
    auto store = start();
    QSignalSpy changed(store.get(), &ConfigStore::wheelConfigurationDidChange);
    AppConfiguration c = store->configuration(ProfileSelection::defaultProfile());
    c.wheelEnabled = false;
    EXPECT_TRUE(store->saveConfiguration(c, ProfileSelection::defaultProfile()).isNull());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store->defaultConfiguration().wheelEnabled);
    const auto written = AppConfiguration::decode(*readFile(path("config.json"))).value();
    EXPECT_FALSE(written.wheelEnabled);
    for (const ActionItem &a : written.actions)
        EXPECT_NE(a.type, ActionType::stickyNote);

    // Saving for a profile without binding writes nothing and posts nothing, but the
    // sticky notes it carries are still taken over.
    const QUuid ghost = QUuid::createUuid();
    AppConfiguration other = store->configuration(ProfileSelection::defaultProfile());
    other.actions.append(stickyNote("新", "n"));
    EXPECT_TRUE(store->saveConfiguration(other, ProfileSelection::app(ghost)).isNull());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(AtomicFileStore::exists(store->profileURL(ghost)));
    EXPECT_EQ(store->globalStickyNotes().size(), 2);
    EXPECT_EQ(ActionItem::listFromJson(QJsonDocument::fromJson(*readFile(path("sticky-notes.json"))).array()).value().size(), 2);

    const auto id = store->addAppProfile("org.a", "A");
    EXPECT_EQ(changed.count(), 2);
    store->setProfileConfigEnabled(ProfileSelection::app(*id), true);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(store->appProfileBindings()[0].configEnabled);
    store->setProfileConfigEnabled(ProfileSelection::defaultProfile(), false);
    store->setProfileConfigEnabled(ProfileSelection::app(ghost), false);
    EXPECT_EQ(changed.count(), 3);

    store->deleteAppProfile(ghost); // unknown id: still rewrites and posts
    EXPECT_EQ(changed.count(), 4);
    store->deleteAppProfile(*id);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_TRUE(store->appProfileBindings().isEmpty());
    EXPECT_FALSE(AtomicFileStore::exists(store->profileURL(*id)));
    EXPECT_EQ(readFile(path("app-profiles.json")), QByteArray("[\n]\n"));
}

TEST_F(ConfigStoreFiles, AFailedSaveIsReportedAndKeptInMemory)
{
    auto store = start();
    const QByteArray before = *readFile(path("config.json"));
    files.setFaultInjector([](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
        if (s == AtomicFileStore::Step::rename && p.endsWith("/config.json"))
            return FileError(FileError::Operation::replace, p, ENOSPC);
        return std::nullopt;
    });
    AppConfiguration c = store->defaultConfiguration();
    c.wheelEnabled = false;
    EXPECT_FALSE(store->saveConfiguration(c, ProfileSelection::defaultProfile()).isNull()) << "the failure is returned";
    EXPECT_FALSE(store->defaultConfiguration().wheelEnabled);
    EXPECT_EQ(readFile(path("config.json")), before);
    EXPECT_TRUE(store->persistenceMessage().startsWith(QStringLiteral("保存 config.json 失败：")))
        << store->persistenceMessage().toStdString();
}

// Deleting a profile removes its file through the atomic file store (the removal reaches
// the disk; the hook sees it), and its backup copy stays. A file that no load could use
// is kept aside first, as before a write over it, and the user is told where; a removal
// that fails leaves the file where it is and the profile goes from the list all the same.
TEST_F(ConfigStoreFiles, DeletingAProfileRemovesItsFileThroughTheStore)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{0B5C2F4E-6A7D-4E8F-9A1B-2C3D4E5F6A7B}"));
    const QString name = "profiles/" + JsonFields::uuidText(id) + ".json";
    const QByteArray damaged = "{ \"wheelPresets\": [ damaged";
    const struct
    {
        const char *what;
        bool damagedFile;
        bool removalFails;
    } cases[] = {
        {"a healthy profile", false, false},
        {"a profile whose file no load could use", true, false},
        {"a profile whose file cannot be removed", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data()).removeRecursively();
        put("app-profiles.json", encode(QList<AppProfileBinding>{{id, "org.a", "A", true}}));
        put("sticky-notes.json", encode(QList<ActionItem>{stickyNote("便签", "正文")}));
        put(name, c.damagedFile ? damaged : normalizedDefault().encoded());
        const QByteArray backupCopy = c.damagedFile ? damaged : QByteArray("the previous content");
        put(name + ".backup", backupCopy);
        auto store = start();
        store->clearPersistenceMessage();
        QStringList removals;
        files.setFaultInjector([&](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
            if (s != AtomicFileStore::Step::remove)
                return std::nullopt;
            removals << QFileInfo(p).fileName();
            if (c.removalFails)
                return FileError(FileError::Operation::remove, p, EACCES);
            return std::nullopt;
        });
        store->deleteAppProfile(id);
        files.setFaultInjector({});

        EXPECT_TRUE(store->appProfileBindings().isEmpty());
        EXPECT_EQ(readFile(path("app-profiles.json")), QByteArray("[\n]\n"));
        EXPECT_EQ(removals, QStringList{QFileInfo(name).fileName()}) << "the removal goes through the store";
        EXPECT_EQ(AtomicFileStore::exists(path(name)), c.removalFails);
        EXPECT_EQ(readFile(path(name + ".backup")), backupCopy) << "the backup copy stays";
        const QStringList kept = entries(path("profiles")).filter(".corrupt-");
        if (c.damagedFile) {
            ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
            for (const QString &k : kept)
                EXPECT_EQ(readFile(path("profiles/" + k)), damaged) << k.toStdString();
            EXPECT_EQ(store->persistenceMessage(), QStringLiteral("删除 ") + QFileInfo(name).fileName()
                                                       + QStringLiteral(" 前，已将无法载入的原有内容保留为：")
                                                       + kept.join(QStringLiteral("、")) + QStringLiteral("。"));
        } else {
            EXPECT_TRUE(kept.isEmpty());
            EXPECT_TRUE(store->persistenceMessage().isNull()) << store->persistenceMessage().toStdString();
        }
    }
}

// A save whose write fails says so to its caller, and once the disk is fixed the same
// configuration saved again reaches every file it touches: also the sticky notes, which
// no longer differ from the list in memory.
TEST_F(ConfigStoreFiles, AFailedSaveReturnsItsFailureAndTheSameSaveLaterWritesIt)
{
    const struct {
        const char *name;
        bool appProfile;
        bool addNote;
        const char *blocked; // the backup copy that a folder stands in for
        const char *file;    // the file that must hold the edit in the end
    } cases[] = {
        {"global", false, false, "config.json.backup", "config.json"},
        {"profile", true, false, "profiles/<id>.json.backup", "profiles/<id>.json"},
        {"notes", false, true, "sticky-notes.json.backup", "sticky-notes.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data()).removeRecursively();
        auto store = start();
        const QUuid id = *store->addAppProfile("org.a", "A");
        const ProfileSelection selection = c.appProfile ? ProfileSelection::app(id) : ProfileSelection::defaultProfile();
        const QString uuid = JsonFields::uuidText(id);
        const QString blocked = path(QString::fromUtf8(c.blocked).replace("<id>", uuid));
        const QString file = path(QString::fromUtf8(c.file).replace("<id>", uuid));

        AppConfiguration edited = store->configuration(selection);
        edited.renamePreset(edited.activeWheelPresetID, QStringLiteral("写不进去的编辑"));
        if (c.addNote)
            edited.actions.append(stickyNote("没写进去的便签", "正文"));
        // Written once, so that the next write moves the file to its backup copy.
        ASSERT_TRUE(store->saveConfiguration(store->configuration(selection), selection).isNull());
        QFile::remove(blocked);
        ASSERT_TRUE(QDir().mkpath(blocked));

        const QString failure = store->saveConfiguration(edited, selection);
        EXPECT_FALSE(failure.isNull());
        EXPECT_EQ(store->persistenceMessage(), failure);
        const QByteArray marker = c.addNote ? QByteArray("没写进去的便签") : QByteArray("写不进去的编辑");
        EXPECT_FALSE(readFile(file).value_or(QByteArray()).contains(marker));

        ASSERT_TRUE(QDir(blocked).removeRecursively());
        EXPECT_TRUE(store->saveConfiguration(edited, selection).isNull());
        EXPECT_TRUE(readFile(file).value_or(QByteArray()).contains(marker));
    }
}


// What the store writes, it reads back: a load reads no file larger than the atomic file
// store's bound (64 MiB; 64 KiB here), so a save that would make one is refused before
// anything on disk changes (no file, no backup copy, nothing kept aside), with a message
// naming the file and the bound; the store's memory of the notes keeps what is on disk.
// A save that fits is written and loads at the next start.
TEST_F(ConfigStoreFiles, ASaveOfAFileALoadWouldRefuseIsRefusedBeforeAnythingChanges)
{
    const qint64 bound = 64 * 1024;
    const QString past(70'000, QLatin1Char('a')); // one text makes any file pass the bound
    const QString fits(30'000, QLatin1Char('b'));
    struct Row
    {
        const char *what;
        const char *file;
        // Saves the text where the row says; returns the failure (null when written).
        std::function<QString(ConfigStore &, const QUuid &profile, const QString &text)> save;
    };
    // The configuration with one action of the kind and label holding the text, as a
    // user edits it in the settings window.
    const auto holding = [](ConfigStore &store, const ProfileSelection &selection, const ActionItem &action,
                            const QString &text) {
        AppConfiguration c = store.configuration(selection);
        auto it = std::find_if(c.actions.begin(), c.actions.end(),
                               [&action](const ActionItem &a) { return a.label == action.label; });
        if (it == c.actions.end())
            it = c.actions.insert(c.actions.end(), action);
        it->content = text;
        return c;
    };
    const auto withText = [&holding](ConfigStore &store, const ProfileSelection &selection, const QString &text) {
        return store.saveConfiguration(holding(store, selection, textAction(QStringLiteral("长文本"), {}), text),
                                       selection);
    };
    const Row rows[] = {
        {"global configuration", "config.json",
         [&](ConfigStore &store, const QUuid &, const QString &text) {
             return withText(store, ProfileSelection::defaultProfile(), text);
         }},
        {"application profile", "profiles/<id>.json",
         [&](ConfigStore &store, const QUuid &id, const QString &text) {
             return withText(store, ProfileSelection::app(id), text);
         }},
        {"sticky notes, from the settings window", "sticky-notes.json",
         [&holding](ConfigStore &store, const QUuid &, const QString &text) {
             const ProfileSelection global = ProfileSelection::defaultProfile();
             return store.saveConfiguration(holding(store, global, stickyNote(QStringLiteral("长便签"), {}), text),
                                            global);
         }},
        {"sticky notes, from a note's window", "sticky-notes.json",
         [](ConfigStore &store, const QUuid &, const QString &text) {
             const QList<ActionItem> before = store.globalStickyNotes();
             const StickyNoteSaveResult r = store.updateStickyNote(before.first().id, std::nullopt, text);
             if (r.isSaved())
                 return QString();
             EXPECT_EQ(r.status, StickyNoteSaveResult::Status::writeFailed);
             EXPECT_EQ(store.globalStickyNotes(), before) << "a text the disk refused stays the window's";
             return r.message;
         }},
        {"list of application profiles", "app-profiles.json",
         [](ConfigStore &store, const QUuid &, const QString &text) {
             const QList<AppProfileBinding> before = store.appProfileBindings();
             if (store.addAppProfile(QStringLiteral("org.long.%1").arg(text.size()), text))
                 return QString();
             EXPECT_EQ(store.appProfileBindings(), before);
             return store.persistenceMessage();
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QDir(data()).removeRecursively();
        files.setMaximumFileBytes(maximumJSONFileBytes);
        QUuid id;
        {
            auto store = start();
            id = *store->addAppProfile(QStringLiteral("org.a"), QStringLiteral("A"));
        }
        const QString file = QString::fromUtf8(row.file).replace("<id>", JsonFields::uuidText(id));
        files.setMaximumFileBytes(bound);
        auto store = start();
        ASSERT_TRUE(store->startUpMessages().isEmpty());
        // Once written, the file has a backup copy that a refused save must leave too.
        ASSERT_TRUE(row.save(*store, id, QStringLiteral("先写一次")).isNull());
        const auto disk = hostile::snapshot(data());

        const QString refused = row.save(*store, id, past);
        EXPECT_EQ(refused.toStdString(),
                  tooLargeMessage(QFileInfo(file).fileName(), QStringLiteral("65,536 字节")).toStdString());
        EXPECT_EQ(store->persistenceMessage(), refused) << "the message reaches the user";
        EXPECT_EQ(hostile::snapshot(data()), disk) << "nothing on disk changed";

        const QString written = row.save(*store, id, fits);
        EXPECT_TRUE(written.isNull()) << written.toStdString();
        store.reset();
        store = start();
        EXPECT_TRUE(store->startUpMessages().isEmpty()) << store->startUpMessages().join(" / ").toStdString();
        EXPECT_TRUE(readFile(path(file)).value_or(QByteArray()).contains(fits.toUtf8())) << "read back";
    }
    files.setMaximumFileBytes(maximumJSONFileBytes);
}

// The wake settings keep to the same writer and bound, though their few fields never come
// near 64 MiB; and a full-backup restore writes no file the next start could not load.
TEST_F(ConfigStoreFiles, TheWakeSettingsAndARestoreKeepToTheBoundToo)
{
    auto store = start();
    WakeSettingsStore wake(KestavonPaths(base()), store.get(), &files);
    const KestavonFullBackup backup(
        [] {
            AppConfiguration c = normalizedDefault();
            c.actions.append(textAction(QStringLiteral("长文本"), QString(1'100'000, QLatin1Char('a'))));
            return c;
        }(),
        {}, store->globalStickyNotes(), wake.settings());
    const auto disk = hostile::snapshot(data());

    files.setMaximumFileBytes(16);
    wake.setMouseWakeEnabled(!wake.settings().mouseWakeEnabled);
    EXPECT_EQ(store->persistenceMessage(), tooLargeMessage(QStringLiteral("wake-settings.json"), QStringLiteral("16 字节")));
    EXPECT_EQ(hostile::snapshot(data()), disk);

    files.setMaximumFileBytes(1024 * 1024);
    const auto error = store->restoreFullBackup(backup, wake);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->description(),
              QStringLiteral("无法写入文件“config.json”：内容超过 1 MiB（1,048,576 字节）的大小上限，写入后将无法载入。"
                             "配置文件均保持恢复前的内容。"));
    EXPECT_EQ(hostile::snapshot(data()), disk);
    files.setMaximumFileBytes(maximumJSONFileBytes);
}

// The settings window's draft that the store refused for its size waits, unsaved, until
// the user trims it; nothing of it reaches the disk meanwhile.
TEST_F(ConfigStoreFiles, ADraftPastTheBoundStaysPendingUntilItFits)
{
    auto store = start();
    files.setMaximumFileBytes(1024 * 1024);
    std::function<void()> due;
    auto persistence =
        makeSettingsDraftPersistence(*store, [&due] { return std::make_unique<kvtest::ManualTimer>(&due); });
    const QByteArray before = *readFile(path("config.json"));
    AppConfiguration draft = store->configuration(ProfileSelection::defaultProfile());
    draft.actions.append(textAction(QStringLiteral("长文本"), QString(1'100'000, QLatin1Char('a'))));
    persistence->schedule(SettingsDraftSaveRequest::make(*store, draft, ProfileSelection::defaultProfile()));
    ASSERT_TRUE(due);
    std::exchange(due, nullptr)();
    ASSERT_TRUE(persistence->pendingValue(ProfileSelection::defaultProfile()).has_value());
    EXPECT_EQ(persistence->pendingValue(ProfileSelection::defaultProfile())->draft, draft);
    EXPECT_EQ(readFile(path("config.json")), before);
    EXPECT_EQ(store->persistenceMessage(), tooLargeMessage(QStringLiteral("config.json"), QStringLiteral("1 MiB（1,048,576 字节）")));
    EXPECT_FALSE(persistence->flush()) << "every flush tries it again while it does not fit";

    draft.actions.last().content = QString(1'000, QLatin1Char('a'));
    persistence->schedule(SettingsDraftSaveRequest::make(*store, draft, ProfileSelection::defaultProfile()));
    EXPECT_TRUE(persistence->flush());
    EXPECT_FALSE(persistence->hasPendingValues());
    EXPECT_TRUE(readFile(path("config.json"))->contains(QByteArray(1'000, 'a')));
    files.setMaximumFileBytes(maximumJSONFileBytes);
}

// The bound itself: about 23 texts of 1,000,000 Chinese characters in one configuration
// (69 MB) would make a config.json that no start reads.
TEST_F(ConfigStoreFiles, AConfigurationPast64MiBIsNotWritten)
{
    auto store = start();
    const QByteArray before = *readFile(path("config.json"));
    AppConfiguration c = store->configuration(ProfileSelection::defaultProfile());
    const QString chinese(1'000'000, QChar(0x654F)); // 敏: 3 bytes in UTF-8
    for (int i = 0; i < 23; ++i)
        c.actions.append(textAction(QStringLiteral("长文本 %1").arg(i), chinese));
    EXPECT_EQ(store->saveConfiguration(c, ProfileSelection::defaultProfile()),
              QStringLiteral("保存 config.json 失败：内容超过 64 MiB（67,108,864 字节）的大小上限，写入后将无法载入。"
                             "文件保持原样，请缩短其中较长的文字。"));
    EXPECT_EQ(readFile(path("config.json")), before);
}

// Two programs on one data folder (a home folder shared by two machines): each store
// writes "app-profiles.json" from its own memory. A store that finds a file changed
// since it last read or wrote it keeps the other program's copy aside before it writes
// (or removes) the file, and says so; a file gone meanwhile, its own writes and a
// restore's batch are no such change.
TEST_F(ConfigStoreFiles, AFileChangedBehindTheStoreIsKeptAsideBeforeItIsReplaced)
{
    const QUuid a = QUuid::fromString(QStringLiteral("{6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8}"));
    const QUuid b = QUuid::fromString(QStringLiteral("{7A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}"));
    const QString bName = "profiles/" + JsonFields::uuidText(b) + ".json";
    const struct
    {
        const char *what;
        // What happens while the first store runs, by the second store or by hand.
        std::function<void(ConfigStore &first, ConfigStore &second)> meanwhile;
        // The file the first store then changes, and whether that write keeps a copy aside.
        QString changed;
        bool keptAside;
    } cases[] = {
        {"the other program turns a profile off",
         [&](ConfigStore &, ConfigStore &second) { second.setProfileConfigEnabled(ProfileSelection::app(a), false); },
         "app-profiles.json", true},
        {"the other program saves the profile the first one deletes",
         [&](ConfigStore &, ConfigStore &second) {
             AppConfiguration c = second.configuration(ProfileSelection::app(b));
             c.wheelEnabled = false;
             ASSERT_TRUE(second.saveConfiguration(c, ProfileSelection::app(b)).isNull());
         },
         bName, true},
        {"the file is removed", [&](ConfigStore &, ConfigStore &) { QFile::remove(path("app-profiles.json")); },
         "app-profiles.json", false},
        {"the first store's own writes", [&](ConfigStore &first, ConfigStore &) {
             first.setProfileConfigEnabled(ProfileSelection::app(a), false);
             first.setProfileConfigEnabled(ProfileSelection::app(a), true);
         },
         "app-profiles.json", false},
        {"a restore of the first store",
         [&](ConfigStore &first, ConfigStore &) {
             WakeSettingsStore wake(KestavonPaths(base()), &first, &files);
             const auto backup = first.makeFullBackup(wake);
             ASSERT_TRUE(backup.ok()) << backup.error().description().toStdString();
             ASSERT_EQ(first.restoreFullBackup(backup.value(), wake), std::nullopt);
         },
         "app-profiles.json", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(data()).removeRecursively();
        put("app-profiles.json", encode(QList<AppProfileBinding>{{a, "org.a", "A", true}, {b, "org.b", "B", true}}));
        put("profiles/" + JsonFields::uuidText(a) + ".json", normalizedDefault().encoded());
        put(bName, normalizedDefault().encoded());
        auto first = start();
        auto second = start();
        static_cast<void>(first->configuration(ProfileSelection::app(b)));
        first->clearPersistenceMessage();
        c.meanwhile(*first, *second);
        const std::optional<QByteArray> theirs = readFile(path(c.changed));
        if (c.changed == bName)
            first->deleteAppProfile(b);
        else
            first->setProfileConfigEnabled(ProfileSelection::app(b), false);
        first->setProfileConfigEnabled(ProfileSelection::app(b), true);

        const QString folder = QFileInfo(path(c.changed)).path();
        const QStringList kept = entries(folder).filter(".changed-");
        if (c.keptAside) {
            ASSERT_EQ(kept.size(), 1) << entries(folder).join(' ').toStdString();
            EXPECT_EQ(readFile(folder + "/" + kept.first()), theirs) << "the other program's copy is kept";
            const QString verb = c.changed == bName ? QStringLiteral("删除 ") : QStringLiteral("写入 ");
            EXPECT_EQ(first->persistenceMessage(), verb + QFileInfo(c.changed).fileName()
                                                       + QStringLiteral(" 前，发现它已被其他程序改动，已将改动后的内容保留为：")
                                                       + kept.first() + QStringLiteral("。这样的副本每个文件只保留最近的 10 份；")
                                                       + QFileInfo(c.changed).fileName() + QStringLiteral(" 现有 1 份，在 ")
                                                       + folder + QStringLiteral(" 中。"));
        } else {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
            EXPECT_TRUE(first->persistenceMessage().isNull()) << first->persistenceMessage().toStdString();
        }
        // The file holds what the first store shows.
        EXPECT_EQ(readFile(path("app-profiles.json")), encode(first->appProfileBindings()));
    }
}

namespace {

// Writes a data file as another program would, with the given modification time (whole
// seconds since the epoch), so that which copy is the newer never depends on the clock's
// granularity.
void writeAsAnotherProgram(const QString &path, const QByteArray &bytes, qint64 modified)
{
    writeFile(path + ".theirs", bytes);
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path + ".theirs").constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".theirs").constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

// Every change another program makes to a data file between two saves is kept as a
// "<stem>.changed-<UUID>.json" copy, but only the newest ten of a file stay: 100 outside
// edits leave ten copies, the ten newest. Every copy is named in a message as soon as it
// is kept (before the save writes the file, and again when the save fails), which says
// how many copies are kept and where; a copy goes only once a message has named it.
TEST_F(ConfigStoreFiles, OutsideChangesKeepTheNewestCopiesOfAFileAndSaySo)
{
    auto store = start();
    QStringList told;
    QObject::connect(store.get(), &ConfigStore::persistenceMessageChanged,
                     [&] { told.append(store->persistenceMessage()); });
    const QString config = path("config.json");
    const auto copiesNow = [&] { return entries(data()).filter(QRegularExpression("^config\\.changed-.*\\.json$")); };
    QSet<QString> everKept;
    for (int edit = 1; edit <= 100; ++edit) {
        SCOPED_TRACE(edit);
        writeAsAnotherProgram(config, QByteArray("{\"theirs\": ") + QByteArray::number(edit) + "}", 1'700'000'000 + edit);
        const QStringList before = copiesNow();
        AppConfiguration c = store->configuration(ProfileSelection::defaultProfile());
        c.wheelEnabled = edit % 2;
        const qsizetype toldBefore = told.size();
        // Every tenth save fails once the copy is kept: the failure still names the copy.
        const bool fails = edit % 10 == 5;
        if (fails) {
            files.setFaultInjector([](AtomicFileStore::Step s, const QString &p) -> std::optional<FileError> {
                if (s == AtomicFileStore::Step::writeTemporary && p.contains("/.config.json.tmp-"))
                    return FileError(FileError::Operation::write, p, ENOSPC);
                return std::nullopt;
            });
        }
        const QString failure = store->saveConfiguration(c, ProfileSelection::defaultProfile());
        files.setFaultInjector({});
        EXPECT_EQ(failure.isNull(), !fails) << failure.toStdString();
        const QStringList after = copiesNow();
        QStringList added = after;
        for (const QString &name : before)
            added.removeAll(name);
        ASSERT_EQ(added.size(), 1) << after.join(' ').toStdString();
        everKept.insert(added.first());
        // Named in a message of this save, the first one told.
        ASSERT_GT(told.size(), toldBefore);
        EXPECT_TRUE(told.at(toldBefore).contains(added.first())) << told.at(toldBefore).toStdString();
        EXPECT_TRUE(told.at(toldBefore).contains(QStringLiteral("只保留最近的 10 份"))) << told.at(toldBefore).toStdString();
        EXPECT_TRUE(told.at(toldBefore).contains(QStringLiteral("现有 %1 份，在 %2 中").arg(std::min(edit, 10)).arg(data())))
            << told.at(toldBefore).toStdString();
        if (fails) {
            EXPECT_TRUE(failure.contains(added.first())) << failure.toStdString();
        }
        // What went had been named before this save.
        for (const QString &name : before) {
            if (!after.contains(name)) {
                bool named = false;
                for (qsizetype i = 0; i < toldBefore; ++i)
                    named = named || told.at(i).contains(name);
                EXPECT_TRUE(named) << name.toStdString();
            }
        }
        EXPECT_LE(after.size(), 10);
    }
    // The ten newest outside versions stay.
    QSet<QByteArray> kept;
    for (const QString &name : copiesNow())
        kept.insert(*readFile(data() + "/" + name));
    QSet<QByteArray> newest;
    for (int edit = 91; edit <= 100; ++edit)
        newest.insert(QByteArray("{\"theirs\": ") + QByteArray::number(edit) + "}");
    EXPECT_EQ(kept, newest);
    EXPECT_EQ(everKept.size(), 100);
}

namespace {

// Waits until the clock that stamps files (the coarse one) has passed the change time of
// the file: a copy kept after this one then has a later change time.
void waitForTheFileClockPast(const QString &path)
{
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    timespec now{};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (std::tie(now.tv_sec, now.tv_nsec) <= std::tie(st.st_ctim.tv_sec, st.st_ctim.tv_nsec));
}

} // namespace

// The copies are ordered by when they were kept, not by the modification time the other
// program left on the file (a sync client sets the time the file had elsewhere, often an
// older one): with each outside version older than the one before, the ten kept last still
// stay, the one kept a save ago among them.
TEST_F(ConfigStoreFiles, TheCopiesKeptLastStayWhateverTheirModificationTime)
{
    auto store = start();
    const QString config = path("config.json");
    const auto copiesNow = [&] { return entries(data()).filter(QRegularExpression("^config\\.changed-.*\\.json$")); };
    const auto version = [](int edit) { return QByteArray("{\"theirs\": ") + QByteArray::number(edit) + "}"; };
    for (int edit = 1; edit <= 12; ++edit) {
        SCOPED_TRACE(edit);
        writeAsAnotherProgram(config, version(edit), 1'700'000'000 - edit);
        AppConfiguration c = store->configuration(ProfileSelection::defaultProfile());
        c.wheelEnabled = edit % 2;
        ASSERT_TRUE(store->saveConfiguration(c, ProfileSelection::defaultProfile()).isNull());
        QSet<QByteArray> kept;
        for (const QString &name : copiesNow()) {
            kept.insert(*readFile(data() + "/" + name));
            waitForTheFileClockPast(data() + "/" + name);
        }
        QSet<QByteArray> newest;
        for (int e = std::max(1, edit - 9); e <= edit; ++e)
            newest.insert(version(e));
        EXPECT_EQ(kept, newest);
    }
}
