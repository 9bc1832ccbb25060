/*
 * Writes model records to JSON, reads them back and requires the result to equal the original. A
 * seeded generator supplies configurations, sticky notes, bindings and wake settings, while a
 * table of awkward texts feeds both the generator and a test that goes through a real file. The
 * seed fixes the shapes and field values, but the record ids come from QUuid::createUuid and
 * differ between runs. Results are checked for success before their value is read, and failures in
 * the generated tests report the seed, with which the same shape can be built again.
 */
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/AtomicFileStore.h"
#include "model/JsonFields.h"
#include "model/WheelWakeSettings.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every record the model writes reads back as the same record: generated
// configurations of every shape, and texts that are easy to damage on the way.
namespace {

// Texts users really store: Chinese, emoji (with joiners and modifiers), scripts full
// of quotes, backslashes and new lines, and a few characters that encoders trip on.
const QString kTexts[] = {
    QString(),
    QStringLiteral("复制"),
    QStringLiteral("中文标签 «引号» 「括号」"),
    QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 "
                      "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd \xf0\x9f\x87\xa8\xf0\x9f\x87\xb3"),
    QStringLiteral("#!/bin/sh\nset -eu\necho \"$KV_SELECTED\" | sed 's/\\\\/\\\\\\\\/g'\nprintf '%s\\n' \"a\tb\"\r\n"),
    QStringLiteral("C:\\Users\\me\\\"quoted\"\\"),
    QStringLiteral("</script><!-- & ' \" \\u0041 \\/ /"),
    QStringLiteral("nul \u0000 bell \u0007 esc \u001b del \u007f"),
    QStringLiteral("\u2028line\u2029para \u00a0nbsp \u3000ideographic"),
    QString(QChar(0xFEFF)) + QStringLiteral("以字节顺序标记开头"),
    QStringLiteral("\U0010FFFF \uFFFD \uFFFF end"),
    QStringLiteral("   leading and trailing   "),
    QString(300, QChar(0x4E2D)) + QStringLiteral("长文本"),
};

// The members draw from one shared random stream, so the order of calls is part of what a seed
// means. Adding, removing or reordering a draw changes the records that follow it.
class Generator
{
public:
    explicit Generator(quint32 seed) : rng(seed) {}

    // The appended digit means that a generated text is not empty, even when the empty table entry
    // is drawn. The empty text itself is tested by the file test, which uses the table directly.
    QString text() { return kTexts[rng.bounded(int(std::size(kTexts)))] + QString::number(rng.bounded(10)); }
    std::optional<QString> maybeText() { return rng.bounded(3) == 0 ? std::nullopt : std::optional(text()); }
    std::optional<bool> maybeFlag()
    {
        switch (rng.bounded(3)) {
        case 0: return std::nullopt;
        case 1: return true;
        default: return false;
        }
    }
    // Works for types that offer allCases(). About one draw in three gives no value, and the rest
    // are spread over the cases.
    template <typename E>
    std::optional<E> maybeCase()
    {
        const auto &all = E::allCases();
        if (rng.bounded(3) == 0)
            return std::nullopt;
        return all.at(rng.bounded(int(all.size())));
    }

    // Fills the optional fields without regard to the type, so a shortcut may carry shell
    // settings. Reading back must therefore keep fields that the type has no use for.
    ActionItem action()
    {
        ActionItem a;
        // Not drawn from rng, so the ids change from run to run even with the same seed.
        a.id = QUuid::createUuid();
        a.type = ActionType::allCases().at(rng.bounded(int(ActionType::allCases().size())));
        a.label = text();
        a.shortcut = maybeText();
        a.content = maybeText();
        a.workflowName = maybeText();
        a.bundleIdentifier = maybeText();
        a.openTarget = maybeCase<QuickOpenTarget>();
        a.securityScopedPath = maybeText();
        a.shellWorkingDirectoryMode = maybeCase<ShellWorkingDirectoryMode>();
        a.shellShowsResultAlert = maybeFlag();
        a.shellConfirmsBeforeRun = maybeFlag();
        a.shellUsesTextContext = maybeFlag();
        a.icon = maybeText();
        return a;
    }

    // Returns a list of exactly kSlotCount entries. The same id may fill several slots, and about
    // a third of the slots stay empty.
    SlotList slotList(const QList<QUuid> &ids)
    {
        SlotList s;
        for (int i = 0; i < WheelLayout::kSlotCount; ++i) {
            // The empty check comes first, so the else branch does not ask for a random index into
            // an empty list.
            if (ids.isEmpty() || rng.bounded(3) == 0)
                s.append(std::nullopt);
            else
                s.append(ids.at(rng.bounded(int(ids.size()))));
        }
        return s;
    }

    AppConfiguration configuration()
    {
        AppConfiguration c;
        const int actionCount = int(rng.bounded(12));
        QList<QUuid> actionIDs;
        for (int i = 0; i < actionCount; ++i) {
            c.actions.append(action());
            actionIDs.append(c.actions.last().id);
        }
        // The upper bound is exclusive, giving 1 to 3 presets. There must be at least one, because
        // the active id is picked from the list below.
        const int presetCount = int(rng.bounded(1, 4));
        for (int p = 0; p < presetCount; ++p) {
            WheelPreset preset;
            preset.id = QUuid::createUuid();
            preset.name = text();
            // Starts afresh for each preset, so a ring can name the actions and its own folders
            // but not the folders of another preset.
            QList<QUuid> ringIDs = actionIDs;
            const int folderCount = int(rng.bounded(3));
            for (int f = 0; f < folderCount; ++f) {
                WheelFolder folder;
                folder.id = QUuid::createUuid();
                folder.label = text();
                folder.icon = text();
                // Takes actionIDs rather than ringIDs, so folders do not contain folders.
                folder.slotIDs = slotList(actionIDs);
                preset.folders.append(folder);
                ringIDs.append(folder.id);
            }
            preset.layout.slotIDs = slotList(ringIDs);
            c.wheelPresets.append(preset);
        }
        c.activeWheelPresetID = c.wheelPresets.at(rng.bounded(presetCount)).id;
        c.wheelEnabled = rng.bounded(2) == 1;
        return c;
    }

    AppProfileBinding binding()
    {
        AppProfileBinding b;
        b.id = QUuid::createUuid();
        b.bundleIdentifier = text();
        b.displayName = text();
        b.configEnabled = rng.bounded(2) == 1;
        return b;
    }

    // Public because the test of lists and wake settings draws from it directly.
    QRandomGenerator rng;
};

} // namespace

// Checks three things for each seed: the decoded record is equal, encoding it again gives
// identical bytes, and the route through toJson and fromJson agrees. Comparing bytes also catches
// changes in field order or formatting that equality of records would miss.
TEST(ReviewRoundTrip, GeneratedConfigurationsReadBackEqual)
{
    for (quint32 seed = 1; seed <= 300; ++seed) {
        Generator g(seed);
        const AppConfiguration c = g.configuration();
        const QByteArray bytes = c.encoded();
        const auto decoded = AppConfiguration::decode(bytes);
        ASSERT_TRUE(decoded.ok()) << "seed " << seed << ": " << decoded.error().description().toStdString();
        ASSERT_EQ(decoded.value(), c) << "seed " << seed;
        // Written again, the bytes are the same: nothing drifts from save to save.
        ASSERT_EQ(decoded.value().encoded(), bytes) << "seed " << seed;
        // The same record held as a QJsonValue reads the same.
        const auto fromValue = AppConfiguration::fromJson(c.toJson());
        ASSERT_TRUE(fromValue.ok()) << "seed " << seed;
        ASSERT_EQ(fromValue.value(), c) << "seed " << seed;
    }
}

TEST(ReviewRoundTrip, ListsAndWakeSettingsReadBackEqual)
{
    for (quint32 seed = 1; seed <= 100; ++seed) {
        Generator g(seed);
        QList<ActionItem> notes;
        QList<AppProfileBinding> bindings;
        // The length, 0 to 5, is drawn once in the initializer. Drawing it in the condition would
        // give a new limit on each pass. Length 0 also covers empty lists.
        for (int i = 0, n = int(g.rng.bounded(6)); i < n; ++i) {
            ActionItem note = g.action();
            // Only the type is replaced; the other fields stay as drawn.
            note.type = ActionType::stickyNote;
            notes.append(note);
            bindings.append(g.binding());
        }
        const auto notesBack = JsonFields::decodeDocument<QList<ActionItem>>(
            JsonFields::encode(ActionItem::listToJson(notes)), &ActionItem::listFromJsonNode);
        ASSERT_TRUE(notesBack.ok()) << seed;
        EXPECT_EQ(notesBack.value(), notes) << seed;
        const auto bindingsBack = JsonFields::decodeDocument<QList<AppProfileBinding>>(
            JsonFields::encode(AppProfileBinding::listToJson(bindings)), &AppProfileBinding::listFromJsonNode);
        ASSERT_TRUE(bindingsBack.ok()) << seed;
        EXPECT_EQ(bindingsBack.value(), bindings) << seed;

        WheelWakeSettings w;
        w.mouseWakeEnabled = g.rng.bounded(2) == 1;
        w.trackpadWakeEnabled = g.rng.bounded(2) == 1;
        w.unboundedWheelTrigger = g.rng.bounded(2) == 1;
        w.mouseButton = WheelMouseButton::allCases().at(g.rng.bounded(int(WheelMouseButton::allCases().size())));
        // Gives masks from 0 to 0x1FFFFF, that is, any combination of the lowest 21 bits.
        w.modifierMask = g.rng.bounded(0x200000);
        const auto wBack = WheelWakeSettings::decode(w.encoded());
        ASSERT_TRUE(wBack.ok()) << seed;
        EXPECT_EQ(wBack.value(), w) << seed;
    }
}

// Every text survives unit for unit, in every text field, through the file on disk.
TEST(ReviewRoundTrip, TextsSurviveByteForByteThroughTheFile)
{
    // The directory and the files in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.json"));
    AtomicFileStore files;
    // Copied into a vector because kTexts is a constant array and one more text is added below.
    std::vector<QString> texts(std::begin(kTexts), std::end(kTexts));
    // A text cut in the middle of a surrogate pair (as a too-short field may cut it).
    texts.push_back(QString::fromUtf8("\xf0\x9f\x98\x80").left(1) + QStringLiteral("x"));
    for (const QString &t : texts) {
        AppConfiguration c;
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = ActionType::shellScript;
        a.label = t;
        a.content = t;
        a.icon = t;
        c.actions = {a};
        WheelPreset p;
        p.id = QUuid::createUuid();
        p.name = t;
        WheelFolder f;
        f.id = QUuid::createUuid();
        f.label = t;
        f.icon = t;
        // Creates the slots as empty optionals, so the folder has its full number of slots but no
        // content.
        f.slotIDs = SlotList(WheelLayout::kSlotCount);
        p.folders = {f};
        p.layout.slotIDs = {a.id, f.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        c.wheelPresets = {p};
        c.activeWheelPresetID = p.id;
        // An empty result means that the write succeeded. All texts go to the same path, so each
        // pass replaces the file of the previous one.
        ASSERT_EQ(files.write(c.encoded(), path), std::nullopt);
        const auto loaded = files.loadConfiguration(path, AtomicFileStore::backupPath(path));
        ASSERT_TRUE(loaded.ok());
        const AppConfiguration &back = loaded.value().value;
        // Stops here if the action was lost, because the lines below index into the list.
        ASSERT_EQ(back.actions.size(), 1);
        EXPECT_EQ(back.actions[0].label.toUcs4(), t.toUcs4());
        EXPECT_EQ(back.actions[0].label, t) << t.toStdString();
        // The content is optional, so for the empty text it must come back as set but empty. A
        // missing value would not equal t.
        EXPECT_EQ(back.actions[0].content, t);
        EXPECT_EQ(back.actions[0].icon, t);
        EXPECT_EQ(back.wheelPresets[0].name, t);
        EXPECT_EQ(back.wheelPresets[0].folders[0].label, t);
        // Covers what the single checks leave out, such as ids, slots and the active preset.
        EXPECT_EQ(back, c);
    }
}
