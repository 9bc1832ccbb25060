/*
 * Sticky notes live in one global list, stored in sticky-notes.json, while preset rings and
 * folders refer to them by id. The tests write files below a temporary folder, build a ConfigStore
 * over them, and compare its answers and signals with the bytes on disk. Loading, migration and
 * clean-up all run while the store is built, so the input files must be in place before start().
 * The store and the tests share one AtomicFileStore, whose fault hook lets a test refuse single
 * disk steps.
 */
#include "support/ActionFixtures.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"

#include "ModelFiles.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

using namespace modeltest;

namespace {

using kvtest::stickyNote;

// A configuration holding the given notes, each placed on the ring of a first preset
// and in a folder of a second one.
AppConfiguration holding(const QList<ActionItem> &notes)
{
    // Normalising first gives a configuration that has a first preset to fill below. With an empty
    // list of notes the result still has both presets and the folder, which makes it a clean
    // profile with nothing to strip.
    AppConfiguration c = ConfigStore::normalizedConfiguration(ConfigStore::newDefaultConfiguration());
    c.actions.append(notes);
    SlotList ring;
    for (const ActionItem &n : notes)
        ring.append(n.id);
    // The tests count on the order being kept: the id of notes[0] is found in slot 0, that of
    // notes[1] in slot 1.
    c.wheelPresets[0].layout.slotIDs = WheelLayout::normalizedSlots(ring);
    WheelPreset second;
    second.id = QUuid::createUuid();
    second.name = "二";
    // The folder takes the same slots as the first ring, so a test can tell whether a change of
    // ids also reaches slots nested in a folder of another preset.
    WheelFolder folder{QUuid::createUuid(), "f", "folder.fill", WheelLayout::normalizedSlots(ring)};
    // The ring of the second preset holds the folder's id, not a note's; the folder itself must be
    // in the preset's folders for that id to mean something.
    second.layout = WheelLayout::fromSlots(SlotList{folder.id});
    second.folders = {folder};
    c.wheelPresets.append(second);
    return c;
}

// Each test gets its own folder and file store. The stores made by start() keep working through
// the address of files, so they are held in locals of the test body, which are gone before the
// fixture's members are.
class StickyNotes : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    AtomicFileStore files;
    QString data() const { return tmp.path() + "/Kestavon"; }
    QString path(const QString &name) const { return data() + "/" + name; }
    // A second call on the same folder acts as a later start of the program: it sees whatever the
    // first store or the test left on disk.
    std::unique_ptr<ConfigStore> start()
    {
        return std::make_unique<ConfigStore>(KestavonPaths(tmp.path()), &files);
    }
    // Writes the whole binding list with this one entry, so a second call would replace the first
    // binding. Call it before start(), which reads the list.
    void putBinding(const QUuid &id, const AppConfiguration &profile)
    {
        writeFile(path("app-profiles.json"),
                  JsonFields::encode(AppProfileBinding::listToJson({{id, "org.a", "A", true}})));
        writeFile(path("profiles/" + JsonFields::uuidText(id) + ".json"), profile.encoded());
    }
    // Reads the file past the store, because configuration() adds the global notes to what it
    // hands out and would hide whether the file still holds some. The file must exist and decode.
    AppConfiguration profileOnDisk(const QUuid &id) const
    {
        return AppConfiguration::decode(*readFile(path("profiles/" + JsonFields::uuidText(id) + ".json"))).value();
    }
    QList<ActionItem> notesOnDisk() const
    {
        return ActionItem::listFromJson(QJsonDocument::fromJson(*readFile(path("sticky-notes.json"))).array()).value();
    }
    // Each comparison adds 0 or 1, so the result is the number of notes among the actions,
    // duplicates included.
    static int stickyCount(const AppConfiguration &c)
    {
        int n = 0;
        for (const ActionItem &a : c.actions)
            n += a.type == ActionType::stickyNote;
        return n;
    }
};

} // namespace

// With no sticky-notes.json yet, the notes found in the configurations become the global list. Two
// clashes are covered: the same text under two ids, and one id with two texts.
TEST_F(StickyNotes, MigrationMergesDuplicatesAndRepointsSlots)
{
    const ActionItem kept = stickyNote("会议", "同样的内容");
    const ActionItem copy = stickyNote("会议", "同样的内容");
    const QUuid sharedID = QUuid::createUuid();
    // Both notes carry sharedID. The default configuration's note wins over the profile's, so "第一"
    // is kept and "第二" does not enter the list.
    const ActionItem first = stickyNote("甲", "第一", sharedID);
    const ActionItem second = stickyNote("乙", "第二", sharedID);
    writeFile(path("config.json"), holding({kept, first}).encoded());
    const QUuid profile = QUuid::createUuid();
    putBinding(profile, holding({copy, second}));

    auto store = start();
    EXPECT_EQ(store->globalStickyNotes(), (QList<ActionItem>{kept, first}));
    EXPECT_EQ(notesOnDisk(), store->globalStickyNotes());
    const AppConfiguration p = profileOnDisk(profile);
    EXPECT_EQ(stickyCount(p), 0);
    // The profile's slot 0 held the id of copy, which was merged into kept. Without the new id the
    // slot would point to a note that no longer exists.
    EXPECT_EQ(p.wheelPresets[0].layout.slotIDs[0], kept.id);
    EXPECT_EQ(p.wheelPresets[1].folders[0].slotIDs[0], kept.id);
    // Slot 1 needs no change: sharedID is still a valid id, though it now leads to the text of
    // first.
    EXPECT_EQ(p.wheelPresets[0].layout.slotIDs[1], sharedID);
    const AppConfiguration d = AppConfiguration::decode(*readFile(path("config.json"))).value();
    EXPECT_EQ(stickyCount(d), 0);
    EXPECT_EQ(d.wheelPresets[0].layout.slotIDs[0], kept.id);
    // Handed-out configurations carry the global list again.
    const AppConfiguration shown = store->configuration(ProfileSelection::app(profile));
    // The two are kept and first, taken from the global list, as the profile's own file has none
    // left.
    EXPECT_EQ(stickyCount(shown), 2);
    EXPECT_TRUE(shown.slotContent(kept.id).isAction());
}

// Once sticky-notes.json exists, notes inside a profile are leftovers: they are removed from its
// file and not merged into the list.
TEST_F(StickyNotes, LaterStartsOnlyStripStrayNotes)
{
    const ActionItem global = stickyNote("全局", "g");
    writeFile(path("sticky-notes.json"), JsonFields::encode(ActionItem::listToJson({global})));
    writeFile(path("config.json"), holding({}).encoded());
    const QUuid profile = QUuid::createUuid();
    putBinding(profile, holding({stickyNote("残留", "x")}));
    auto store = start();
    EXPECT_EQ(store->globalStickyNotes(), QList<ActionItem>{global});
    EXPECT_EQ(stickyCount(profileOnDisk(profile)), 0);

    // An empty list stays empty: no default note is made.
    writeFile(path("sticky-notes.json"), "[]");
    // An empty list differs from a missing file. With no file at all, as in the next test, the
    // store starts with one note.
    EXPECT_TRUE(start()->globalStickyNotes().isEmpty());
}

TEST_F(StickyNotes, UpdateResolveAndDelete)
{
    auto store = start();
    QSignalSpy changed(store.get(), &ConfigStore::wheelConfigurationDidChange);
    const ActionItem original = store->globalStickyNotes().first();

    // An unknown id must leave no trace: the bytes are compared as well as the signal count, so a
    // needless rewrite with other content would show.
    const QByteArray before = *readFile(path("sticky-notes.json"));
    EXPECT_EQ(store->updateStickyNote(QUuid::createUuid(), QStringLiteral("x"), QStringLiteral("y")).status,
              StickyNoteSaveResult::Status::noteMissing);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(readFile(path("sticky-notes.json")), before);

    // A label of std::nullopt means that the label stays as it is; the check two lines further
    // down relies on it.
    EXPECT_TRUE(store->updateStickyNote(original.id, std::nullopt, QStringLiteral("新内容")).isSaved());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->globalStickyNotes().first().content, QStringLiteral("新内容"));
    EXPECT_EQ(store->globalStickyNotes().first().label, original.label);
    EXPECT_EQ(notesOnDisk(), store->globalStickyNotes());

    // The id decides first: label and text differ from the stored note, yet its id is returned and
    // its text is not replaced.
    EXPECT_EQ(store->resolveGlobalStickyNote(stickyNote("别名", "其他", original.id)), original.id);
    // Here the id is new but the text matches the stored "新内容", so the slot can use the existing
    // note. Neither of these two lookups announces a change.
    EXPECT_EQ(store->resolveGlobalStickyNote(stickyNote("别名", "新内容")), original.id);
    EXPECT_EQ(changed.count(), 1);
    ActionItem text;
    text.id = QUuid::createUuid();
    text.type = ActionType::text;
    // An action of another type gets its own id back and is not added to the list.
    EXPECT_EQ(store->resolveGlobalStickyNote(text), text.id);
    const ActionItem fresh = stickyNote("A 笔记", "全新");
    // Neither id nor text is known, so the note is added under its own id. This is the second
    // announced change; the text action before it caused none.
    EXPECT_EQ(store->resolveGlobalStickyNote(fresh), fresh.id);
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(store->globalStickyNotes().size(), 2);
    EXPECT_EQ(store->globalStickyNotes()[0].id, fresh.id); // sorted by label

    // Deleting empties every slot in every preset of every configuration.
    const QUuid profile = *store->addAppProfile("org.a", "A");
    AppConfiguration p = store->configuration(ProfileSelection::app(profile));
    p = holding({fresh});
    p.actions.append(store->globalStickyNotes());
    EXPECT_TRUE(store->saveConfiguration(p, ProfileSelection::app(profile)).isNull());
    AppConfiguration d = holding({fresh});
    // fresh is at index 0 of the sorted list and holding() has already put it into d, so mid(1)
    // adds just the remaining note.
    d.actions.append(store->globalStickyNotes().mid(1));
    EXPECT_TRUE(store->saveConfiguration(d, ProfileSelection::defaultProfile()).isNull());
    // The saves above may announce changes of their own, so the deletion is measured from this
    // count.
    const int posted = changed.count();

    store->deleteStickyNote(text); // another kind: nothing
    EXPECT_EQ(changed.count(), posted);
    store->deleteStickyNote(fresh);
    // One deletion gives one signal, although the list and two configurations change.
    EXPECT_EQ(changed.count(), posted + 1);
    EXPECT_EQ(store->globalStickyNotes().size(), 1);
    // The profile is read from its file, the default configuration from the store's memory. Both
    // must have lost the id in the ring and in the folder.
    for (const AppConfiguration &c : {profileOnDisk(profile), store->defaultConfiguration()}) {
        EXPECT_FALSE(c.wheelPresets[0].layout.slotIDs.contains(fresh.id));
        EXPECT_FALSE(c.wheelPresets[1].folders[0].slotIDs.contains(fresh.id));
        EXPECT_EQ(stickyCount(c), 0);
    }
}

// A pinned note's save must learn whether its text reached the file: only then does its
// window show "已保存". A note deleted meanwhile can be put back with its own id.
TEST_F(StickyNotes, SavesTellWhetherTheTextWasWrittenAndDeletedNotesComeBack)
{
    auto store = start();
    QSignalSpy changed(store.get(), &ConfigStore::wheelConfigurationDidChange);
    const ActionItem original = store->globalStickyNotes().first();

    EXPECT_EQ(store->updateStickyNote(original.id, std::nullopt, "写入了").status,
              StickyNoteSaveResult::Status::saved);
    EXPECT_EQ(store->updateStickyNote(QUuid::createUuid(), std::nullopt, "无处可存").status,
              StickyNoteSaveResult::Status::noteMissing);
    // The successful save is counted; the one for a missing note is not.
    EXPECT_EQ(changed.count(), 1);

    // The disk refuses: the store says so, with the text the user sees elsewhere too.
    files.setFaultInjector([](AtomicFileStore::Step step, const QString &path) -> std::optional<FileError> {
        // Refusing the temporary file stops the save before the real file is replaced, which is
        // why the old text can still be read below. Other files are written as usual.
        if (step == AtomicFileStore::Step::writeTemporary && path.contains("sticky-notes.json"))
            return FileError(FileError::Operation::write, path, ENOSPC);
        return std::nullopt;
    });
    const StickyNoteSaveResult failed = store->updateStickyNote(original.id, std::nullopt, "没写进去");
    EXPECT_EQ(failed.status, StickyNoteSaveResult::Status::writeFailed);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_EQ(failed.message, store->persistenceMessage());
    // The file keeps the last text that was saved, not a partial or empty one.
    EXPECT_EQ(notesOnDisk().first().content, "写入了");
    const ActionItem lost = stickyNote("会议", "删掉前的文字");
    EXPECT_EQ(store->restoreStickyNote(lost).status, StickyNoteSaveResult::Status::writeFailed);
    files.setFaultInjector({});

    // Putting a deleted note back: its own id, label and text, the list sorted by label.
    store->deleteStickyNote(lost);
    const ActionItem back = stickyNote("A 会议", "删掉前的文字");
    EXPECT_EQ(store->restoreStickyNote(back).status, StickyNoteSaveResult::Status::saved);
    // The two are the first note and back. The deletion above makes sure that lost is not among
    // them, whatever the failed restore left in memory.
    ASSERT_EQ(store->globalStickyNotes().size(), 2);
    EXPECT_EQ(store->globalStickyNotes()[0], back);
    EXPECT_EQ(notesOnDisk(), store->globalStickyNotes());
    // A note that is there takes the text, keeps its label.
    ActionItem again = back;
    // The new label must be ignored: for an id that is in the list, restoring acts like a text
    // update, so the note keeps its name and its place in the order.
    again.label = "别的名字";
    again.content = "又改了";
    EXPECT_TRUE(store->restoreStickyNote(again).isSaved());
    EXPECT_EQ(store->globalStickyNotes()[0].label, "A 会议");
    EXPECT_EQ(store->globalStickyNotes()[0].content, "又改了");
}

// Every start cleans the profiles of stray notes. With many profiles (their files read
// side by side first) it must still do exactly what loading each profile in the list's
// order does: write only the profiles that hold notes, recover or report each file that
// does not load as it is, in the list's order (the last text stays), and leave every
// other file as it is.
TEST_F(StickyNotes, TheStartsCleanUpOfManyProfilesTouchesOnlyWhatNeedsIt)
{
    // With the global list in place the start strips stray notes and does not merge them, so each
    // write to a profile has a known cause.
    writeFile(path("sticky-notes.json"), JsonFields::encode(ActionItem::listToJson({stickyNote("全局", "g")})));
    writeFile(path("config.json"), holding({}).encoded());
    enum class Kind { clean, holdingNotes, damagedWithBackup, damagedWithoutBackup, missing, unreadable };
    const auto kindAt = [](int i) {
        switch (i) {
        case 7: return Kind::missing;
        case 50: case 120: return Kind::damagedWithBackup;
        case 90: return Kind::damagedWithoutBackup;
        case 150: return Kind::unreadable; // the hook refuses its reads
        // Gives 12 profiles with notes: 3, 20, 37 and so on up to 190. None of them falls on an
        // index listed above.
        default: return i % 17 == 3 ? Kind::holdingNotes : Kind::clean;
        }
    };
    const int count = 200;
    QList<AppProfileBinding> bindings;
    QList<QString> paths;
    const AppConfiguration clean = holding({});
    const QByteArray damaged = "{\"actions\": [";
    for (int i = 0; i < count; ++i) {
        // The index is padded to 12 digits, so profile 7 ends in 000000000007. Fixed ids give the
        // same file names on each run.
        const QUuid id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
        bindings.append({id, QStringLiteral("org.example.app%1").arg(i), QStringLiteral("应用 %1").arg(i), true});
        const QString file = path("profiles/" + JsonFields::uuidText(id) + ".json");
        paths.append(file);
        switch (kindAt(i)) {
        case Kind::clean: case Kind::unreadable: writeFile(file, clean.encoded()); break;
        case Kind::holdingNotes: writeFile(file, holding({stickyNote("残留", QString::number(i))}).encoded()); break;
        case Kind::damagedWithBackup:
            writeFile(file, damaged);
            writeFile(file + ".backup", clean.encoded());
            break;
        case Kind::damagedWithoutBackup: writeFile(file, damaged); break;
        case Kind::missing: break;
        }
    }
    // A second binding of a profile that holds notes, and of a clean one.
    bindings.append(bindings.at(3));
    bindings.append(bindings.at(4));
    writeFile(path("app-profiles.json"), JsonFields::encode(AppProfileBinding::listToJson(bindings)));
    QHash<QString, QByteArray> before;
    for (const QString &file : std::as_const(paths))
        before.insert(file, readFile(file).value_or(QByteArray()));

    // The hook sees the steps one at a time; the profiles' files are written (a recovery
    // or a clean-up) in the list's order.
    std::atomic<int> inside{0};
    // A second thread entering the hook would raise the counter to 2 and set this flag. The plain
    // list written has no lock and depends on the calls not overlapping.
    std::atomic<bool> overlapped{false};
    QStringList written;
    files.setFaultInjector([&](AtomicFileStore::Step step, const QString &p) -> std::optional<FileError> {
        if (++inside > 1)
            overlapped = true;
        std::optional<FileError> refused;
        // 150 is the last of the problem profiles, after 50, 90 and 120, so its message is the one
        // expected at the end.
        if (step == AtomicFileStore::Step::read && p == paths.at(150))
            refused = FileError(FileError::Operation::read, p, EACCES);
        // Counts replacements of the profiles themselves; the renames that make backup copies are
        // left out.
        if (step == AtomicFileStore::Step::rename && p.contains("/profiles/") && !p.endsWith(".backup"))
            written.append(QFileInfo(p).fileName());
        // The hook has a single way out, so the counter goes down on refused steps too. An early
        // return would make the next call look like an overlap.
        --inside;
        return refused;
    });
    auto store = start();
    // The hook refers to locals of this body, while files belongs to the fixture and outlives
    // them.
    files.setFaultInjector({});
    EXPECT_FALSE(overlapped);

    QStringList expectedWrites;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QString file = paths.at(i);
        switch (kindAt(i)) {
        case Kind::clean: case Kind::unreadable:
            EXPECT_EQ(readFile(file), before.value(file));
            // A save leaves the former bytes in a backup copy, as the profiles with notes show, so
            // a missing backup means that no save took place.
            EXPECT_FALSE(QFile::exists(file + ".backup"));
            break;
        case Kind::holdingNotes:
            expectedWrites.append(QFileInfo(file).fileName());
            EXPECT_EQ(stickyCount(profileOnDisk(bindings.at(i).id)), 0);
            EXPECT_EQ(readFile(file + ".backup"), before.value(file));
            break;
        case Kind::damagedWithBackup:
            expectedWrites.append(QFileInfo(file).fileName()); // recovered from its backup copy
            EXPECT_EQ(readFile(file), clean.encoded());
            // Recovery keeps the damaged bytes under another name, and exactly one such copy may
            // appear.
            EXPECT_EQ(QDir(data() + "/profiles").entryList({JsonFields::uuidText(bindings.at(i).id) + ".corrupt-*.json"}).size(), 1);
            break;
        case Kind::damagedWithoutBackup: EXPECT_EQ(readFile(file), damaged); break;
        case Kind::missing: EXPECT_FALSE(QFile::exists(file)); break;
        }
    }
    // Comparing the joined names checks number and order at once: 14 writes, 12 clean-ups and 2
    // recoveries.
    EXPECT_EQ(written.join(' ').toStdString(), expectedWrites.join(' ').toStdString());
    // The texts replace one another in the list's order: the last problem's stays.
    EXPECT_EQ(store->persistenceMessage(),
              AtomicFileStoreError::fileUnreadable(paths.at(150),
                                                   FileError(FileError::Operation::read, paths.at(150), EACCES).reason())
                  .description());
    EXPECT_EQ(store->appProfileBindings(), bindings);
}
