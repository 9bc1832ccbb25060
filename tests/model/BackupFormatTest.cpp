// The full local backup's file: its keys, the path table, the preparation for restoring
// and the rejection of files that are not backups.
#include "EditingFixture.h"
#include "model/JsonFields.h"
#include "model/JsonFileLimits.h"
#include "model/KestavonFullBackup.h"

#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editing;

namespace {

// Builds backups in memory, passes them through encoding, decoding, the path table and the
// preparation for a restore, and compares what comes out. The helpers give each action and binding
// an id made from a small number, so a test can work out the path table's keys beforehand. One
// sample backup serves three tests: the round trip, the filling in of paths, and the rejections,
// where its JSON is broken in one place at a time. The path table is tested from its two ends,
// computed from actions first and then read back into scripts that have no folder.
ActionItem openAction(int n, std::optional<QString> bundle, std::optional<QString> path,
                      std::optional<QuickOpenTarget> target)
{
    ActionItem a;
    a.id = fixedID(n);
    a.type = ActionType::openApp;
    a.label = QStringLiteral("open %1").arg(n);
    a.bundleIdentifier = bundle;
    a.content = path;
    a.openTarget = target;
    return a;
}

ActionItem scriptAction(int n, std::optional<QString> path)
{
    ActionItem a;
    a.id = fixedID(n);
    a.type = ActionType::shellScript;
    a.label = QStringLiteral("script %1").arg(n);
    a.content = QStringLiteral("pwd");
    a.securityScopedPath = path;
    return a;
}

// The bundle identifier doubles as the display name, and the number's parity sets the switch: 50
// gives an enabled binding, 51 would give a disabled one.
AppProfileBinding binding(int n, const QString &bundle)
{
    AppProfileBinding b;
    b.id = fixedID(n);
    b.bundleIdentifier = bundle;
    b.displayName = bundle;
    b.configEnabled = n % 2 == 0;
    return b;
}

KestavonFullBackup sampleBackup()
{
    AppConfiguration global = fixture();
    // The spaces around the path are deliberate: the round trip must give them back in the action,
    // while the path table holds trimmed paths.
    global.actions.append(scriptAction(40, QStringLiteral(" /srv/work ")));
    AppConfiguration profile = fixture();
    profile.actions.append(openAction(41, std::nullopt, QStringLiteral("/tmp/a.txt"), QuickOpenTarget::file));
    ActionItem note;
    note.id = fixedID(42);
    note.type = ActionType::stickyNote;
    note.label = QStringLiteral("会议要点");
    note.content = QStringLiteral("• 讨论主题");
    WheelWakeSettings wake;
    wake.mouseButton = WheelMouseButton::sideBack;
    return KestavonFullBackup(global, {{binding(50, QStringLiteral("org.mozilla.firefox")), profile}}, {note}, wake);
}

} // namespace

TEST(BackupFormat, HasItsSixKeysAlsoWithoutProfiles)
{
    const KestavonFullBackup backup(fixture(), {}, {}, WheelWakeSettings());
    EXPECT_EQ(backup.version, 1);
    const QJsonObject o = QJsonDocument::fromJson(KestavonFullBackup::encodeJSON(backup)).object();
    // QJsonObject::keys() comes sorted, so this list is alphabetical and says nothing about the
    // order in the file.
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("appProfiles"), QStringLiteral("defaultProfile"),
                                     QStringLiteral("globalStickyNotes"), QStringLiteral("pathMetadata"),
                                     QStringLiteral("version"), QStringLiteral("wakeSettings")}));
    EXPECT_TRUE(o.value(QStringLiteral("appProfiles")).toArray().isEmpty());
    // The fixture's own actions add no path, so entries in other tests come from the actions those
    // tests add.
    EXPECT_TRUE(o.value(QStringLiteral("pathMetadata")).toObject().isEmpty());
}

TEST(BackupFormat, EncodedBackupDecodesToAnEqualBackup)
{
    const KestavonFullBackup backup = sampleBackup();
    const QByteArray bytes = KestavonFullBackup::encodeJSON(backup);
    const auto decoded = KestavonFullBackup::decodeJSON(bytes);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), backup);
    // Encoding again must give identical bytes, which also catches an unstable order or a
    // difference that the equality above does not look at.
    EXPECT_EQ(KestavonFullBackup::encodeJSON(decoded.value()), bytes);
}

TEST(BackupFormat, PathTable)
{
    // A folder that exists while the test runs: actions 1 and 2 point at it without a target of
    // their own, and just the bundle identifier tells them apart.
    QTemporaryDir dir;
    const QString folder = dir.path();
    AppConfiguration global;
    // Of these nine, 1, 3 and 7 reach the table. 2 and 5 open applications, 4 and 6 have blank
    // paths, 8 has none and 9 is a shortcut. Action 3 shows the trimming: its spaces and line
    // break are gone in the expected value.
    global.actions = {
        openAction(1, std::nullopt, folder, std::nullopt),                            // derived: folder
        openAction(2, QStringLiteral("org.gnome.Terminal"), folder, std::nullopt),     // derived: app
        openAction(3, std::nullopt, QStringLiteral("  /tmp/x.txt \n"), QuickOpenTarget::file),
        openAction(4, std::nullopt, QStringLiteral("   "), QuickOpenTarget::folder),
        openAction(5, QStringLiteral("org.gnome.Nautilus"), std::nullopt, QuickOpenTarget::app),
        scriptAction(6, QStringLiteral(" \t ")),
        scriptAction(7, QStringLiteral(" /srv/work ")),
        scriptAction(8, std::nullopt),
        shortcutAction(fixedID(9), QStringLiteral("k"), QStringLiteral("cmd+k")),
    };
    AppConfiguration profile;
    // Repeats two ids of the global list. Action 7 brings another path, while 6 has no usable path
    // in either place and so gets no entry.
    profile.actions = {scriptAction(7, QStringLiteral("/srv/other")), scriptAction(6, std::nullopt)};
    const auto table = KestavonFullBackup::computePathMetadata(global, {{binding(50, QStringLiteral("a")), profile}}, {});
    const QMap<QString, QString> expected{
        {JsonFields::uuidText(fixedID(1)), folder},
        {JsonFields::uuidText(fixedID(3)), QStringLiteral("/tmp/x.txt")},
        // The same action met again later with a path: the later path wins.
        {JsonFields::uuidText(fixedID(7)), QStringLiteral("/srv/other")},
    };
    EXPECT_EQ(table, expected);
    // The expected keys come from uuidText too, so the comparison above would pass in either
    // letter case; this pins upper case.
    for (const QString &key : table.keys())
        EXPECT_EQ(key, key.toUpper());
}

TEST(BackupFormat, RestoringDropsBookmarksAndFillsEmptyScriptFolders)
{
    KestavonFullBackup backup = sampleBackup();
    ActionItem open = openAction(60, std::nullopt, QStringLiteral("/tmp/a.txt"), QuickOpenTarget::file);
    open.securityScopedBookmark = QByteArray("bookmark");
    ActionItem emptyScript = scriptAction(61, QStringLiteral("  "));
    emptyScript.securityScopedBookmark = QByteArray("bm");
    ActionItem ownScript = scriptAction(62, QStringLiteral("/own"));
    // Replaces the sample's global actions, so that the positions 0, 1 and 2 checked below are
    // these three.
    backup.defaultProfile.actions = {open, emptyScript, ownScript};
    backup.appProfiles[0].profile.actions.append(scriptAction(63, std::nullopt));
    backup.pathMetadata.insert(JsonFields::uuidText(fixedID(61)), QStringLiteral("/from/table"));
    // Script 62 has a folder of its own, so this entry must lose against "/own"; the blank one of
    // script 61 gives way to the table.
    backup.pathMetadata.insert(JsonFields::uuidText(fixedID(62)), QStringLiteral("/from/table"));
    // Script 63 sits in an application profile: the one table serves the profiles as well as the
    // global configuration.
    backup.pathMetadata.insert(JsonFields::uuidText(fixedID(63)), QStringLiteral("/srv/p"));
    // Differs from the action's own path on purpose, to show that an open action does not take its
    // path from the table.
    backup.pathMetadata.insert(JsonFields::uuidText(fixedID(60)), QStringLiteral("/elsewhere"));

    const KestavonFullBackup restored = KestavonFullBackup::restoringPaths(backup);
    const auto &actions = restored.defaultProfile.actions;
    EXPECT_FALSE(actions.at(0).securityScopedBookmark.has_value());
    EXPECT_EQ(actions.at(0).content, QStringLiteral("/tmp/a.txt")) << "open actions keep their own path";
    EXPECT_FALSE(actions.at(1).securityScopedBookmark.has_value());
    EXPECT_EQ(actions.at(1).securityScopedPath, QStringLiteral("/from/table"));
    EXPECT_EQ(actions.at(2).securityScopedPath, QStringLiteral("/own"));
    EXPECT_EQ(restored.appProfiles[0].profile.actions.last().securityScopedPath, QStringLiteral("/srv/p"));
    // Nothing else changes.
    EXPECT_EQ(restored.pathMetadata, backup.pathMetadata);
    EXPECT_EQ(restored.wakeSettings, backup.wakeSettings);
    EXPECT_EQ(restored.appProfiles[0].binding, backup.appProfiles[0].binding);
    EXPECT_EQ(restored.globalStickyNotes, backup.globalStickyNotes);
}

TEST(BackupFormat, RejectsWhatIsNotABackup)
{
    // Each row made from this object differs from a valid backup in one key, so a rejection can be
    // put down to that key.
    const QJsonObject good = QJsonDocument::fromJson(KestavonFullBackup::encodeJSON(sampleBackup())).object();
    auto without = [&](const char *key) {
        QJsonObject o = good;
        o.remove(QLatin1String(key));
        return QJsonDocument(o).toJson();
    };
    auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject o = good;
        o.insert(QLatin1String(key), value);
        return QJsonDocument(o).toJson();
    };
    // Spaces after a JSON document are allowed, so the content stays valid and the size alone is
    // wrong: the bound's worth of spaces plus the backup itself.
    QByteArray huge = QJsonDocument(good).toJson();
    huge.append(QByteArray(maximumJSONFileBytes, ' '));
    // A fractional version must not be cut to 1, and the preset file shows that a right version
    // number is not enough. The garbage row passes its length because its first byte is zero,
    // where a plain C string would end.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } rows[] = {
        {"no version", without("version")},
        {"no defaultProfile", without("defaultProfile")},
        {"no appProfiles", without("appProfiles")},
        {"no globalStickyNotes", without("globalStickyNotes")},
        {"no wakeSettings", without("wakeSettings")},
        {"no pathMetadata", without("pathMetadata")},
        {"version as text", with("version", QStringLiteral("1"))},
        {"version fractional", with("version", 1.5)},
        {"null path table", with("pathMetadata", QJsonValue::Null)},
        {"path table with a number", with("pathMetadata", QJsonObject{{"A", 3}})},
        {"profiles as object", with("appProfiles", QJsonObject())},
        {"profile entry without binding", with("appProfiles", QJsonArray{QJsonObject{{"profile", good.value("defaultProfile")}}})},
        {"wake settings without mask", with("wakeSettings", QJsonObject{{"mouseWakeEnabled", true}})},
        {"a preset file", QByteArray(R"({"version":1,"actions":[],"folders":[],"layout":{"sectorCount":8,"slots":[]}})")},
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x00\xff{{", 4)},
        {"nested", QByteArray(100000, '{')},
    };
    for (const auto &row : rows) {
        const auto decoded = KestavonFullBackup::decodeJSON(row.bytes);
        // Stops the test here, since error() is read next; the row's name tells which input was
        // accepted.
        ASSERT_FALSE(decoded.ok()) << row.what;
        EXPECT_EQ(decoded.error().kind(), KestavonFullBackupError::Kind::invalidFormat) << row.what;
        EXPECT_EQ(decoded.error().description(), QStringLiteral("无法识别的 Kestavon 本机配置备份。")) << row.what;
    }

    // A file past the size bound that a restore reads says so, naming the bound.
    const auto tooLarge = KestavonFullBackup::decodeJSON(huge);
    ASSERT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.error().kind(), KestavonFullBackupError::Kind::fileTooLarge);
    // 64 × 1024 × 1024 = 67,108,864, so the two figures in the text are the same bound.
    EXPECT_EQ(tooLarge.error().description(), QStringLiteral("本机配置备份超过 64 MiB（67,108,864 字节）的大小上限。"));

    // A whole number other than 1 gets its own error that names it, unlike "1" as text or 1.5
    // above, which count as a broken format.
    const auto newer = KestavonFullBackup::decodeJSON(with("version", 2));
    ASSERT_FALSE(newer.ok());
    EXPECT_EQ(newer.error().kind(), KestavonFullBackupError::Kind::unsupportedVersion);
    EXPECT_EQ(newer.error().description(), QStringLiteral("不支持的本机配置备份版本：2。"));
    // Made directly, because this error belongs to collecting a backup and not to decoding one.
    EXPECT_EQ(KestavonFullBackupError::profileUnavailable(QStringLiteral("Firefox")).description(),
              QStringLiteral("无法读取「Firefox」的应用配置，未生成不完整备份。"));
}

TEST(BackupFormat, SuggestedFileNameUsesWesternDigitsInAnyLocale)
{
    // Takes the current default, so it must come before setDefault.
    const QLocale previous;
    // This locale writes numbers with Arabic-Indic digits, which would show up in the name if it
    // were formatted by the default locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // One-digit parts check the padding: 5 January, 7:08:09 becomes 20260105-070809.
    const QDateTime when(QDate(2026, 1, 5), QTime(7, 8, 9));
    EXPECT_EQ(KestavonFullBackup::defaultFileName(when), QStringLiteral("kestavon-local-backup-20260105-070809.json"));
    // An evening hour checks the 24-hour clock: 23, not 11.
    const QDateTime evening(QDate(2026, 12, 31), QTime(23, 59, 58));
    EXPECT_EQ(KestavonFullBackup::defaultFileName(evening),
              QStringLiteral("kestavon-local-backup-20261231-235958.json"));
    // The default locale belongs to the whole process, so later tests would inherit it. The checks
    // above are EXPECT and not ASSERT, so a mismatch still reaches this line.
    QLocale::setDefault(previous);
}
