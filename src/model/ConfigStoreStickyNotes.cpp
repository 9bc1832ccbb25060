// The configuration store's global sticky notes: adopting the notes older releases kept
// in the configurations, keeping them out of every profile's file, and the note windows'
// changes to the list.
#include "model/ConfigStore.h"

#include "model/JsonFields.h"

#include <QSet>

namespace {

// Asked before a removal, so that a configuration holding no note is neither altered nor written
// again.
bool hasStickyNotes(const AppConfiguration &c)
{
    for (const ActionItem &a : c.actions) {
        if (a.type == ActionType::stickyNote)
            return true;
    }
    return false;
}

} // namespace

// ---- Global sticky notes -----------------------------------------------------------

void ConfigStore::changeEveryProfile(const std::function<bool(AppConfiguration &)> &change,
                                     const std::vector<char> *leaveAlone)
{
    for (qsizetype i = 0; i < m_appProfileBindings.size(); ++i) {
        // Entries are matched to bindings by position, so the vector must be as long as the
        // binding list and built from it in its present order.
        if (leaveAlone && (*leaveAlone)[size_t(i)])
            continue;
        // This refers into the binding list and its id is read again after the change has run, so
        // a change must not alter that list.
        const AppProfileBinding &b = m_appProfileBindings.at(i);
        auto loaded = loadConfigurationFile(profileURL(b.id));
        reportIfAny(loaded.message);
        // A profile that gives no configuration is passed over: its message has been reported, and
        // the change neither sees it nor leads to a save of it.
        if (!loaded.value)
            continue;
        AppConfiguration c = normalizedConfiguration(*loaded.value);
        // The change's result decides the save: false makes this a reading visit, true writes the
        // profile even if nothing in it differs.
        if (change(c))
            reportIfAny(saveProfileConfiguration(normalizedConfiguration(c), b.id));
    }
}

void ConfigStore::collectStickyNotes(const QList<ActionItem> &actions, QList<ActionItem> &collected,
                                     QHash<QUuid, QUuid> &idMap) const
{
    for (const ActionItem &a : actions) {
        if (a.type != ActionType::stickyNote)
            continue;
        // Points into the collected list, so it must be used before the append below, which may
        // move the elements.
        const ActionItem *duplicate = nullptr;
        for (const ActionItem &n : collected) {
            // Text is compared before ids. If A is collected and B has the same label and content,
            // B is mapped to A and not added.
            if (n.content == a.content && n.label == a.label) {
                duplicate = &n;
                break;
            }
        }
        if (duplicate) {
            idMap.insert(a.id, duplicate->id);
            continue;
        }
        bool sameID = false;
        for (const ActionItem &n : collected)
            sameID = sameID || n.id == a.id;
        // The same id with other text: the note collected first stands, and the id maps to itself.
        if (sameID) {
            idMap.insert(a.id, a.id);
            continue;
        }
        collected.append(a);
        idMap.insert(a.id, a.id);
    }
}

void ConfigStore::migrateStickyNotes()
{
    // The notes' own file marks the adoption as done; once it exists, notes found in
    // configurations are removed without being collected.
    if (AtomicFileStore::exists(m_stickyNotesURL)) {
        removeStickyNotesFromConfigurations();
        return;
    }
    QList<ActionItem> collected;
    QHash<QUuid, QUuid> idMap;
    // The default configuration goes first, so its note is the one kept when a profile has an
    // equal one. The map must be filled from all configurations before any slot is remapped.
    collectStickyNotes(m_defaultConfiguration.actions, collected, idMap);
    changeEveryProfile([&](AppConfiguration &c) {
        collectStickyNotes(c.actions, collected, idMap);
        return false;
    });
    if (collected.isEmpty())
        collected.append(newDefaultStickyNote());
    setGlobalStickyNotes(collected);
    reportIfAny(saveStickyNotes());

    AppConfiguration d = m_defaultConfiguration;
    // Slots follow the merged notes: with B mapped to A, a slot that named B now names A.
    d.remapSlotIDs(idMap);
    d.removeStickyNoteActions();
    setDefaultConfiguration(normalizedConfiguration(d));

    changeEveryProfile([&idMap](AppConfiguration &c) {
        c.remapSlotIDs(idMap);
        c.removeStickyNoteActions();
        return true;
    });
    // A "config.json" that could not be read at all is left for the user to inspect.
    if (!m_configUnreadableAtStart)
        reportIfAny(saveDefaultConfiguration());
}

void ConfigStore::removeStickyNotesFromConfigurations()
{
    if (hasStickyNotes(m_defaultConfiguration)) {
        AppConfiguration d = m_defaultConfiguration;
        d.removeStickyNoteActions();
        setDefaultConfiguration(normalizedConfiguration(d));
        reportIfAny(saveDefaultConfiguration());
    }
    // Every start comes here and nearly always finds nothing to do, so the profiles' files
    // are first read and decoded side by side; only one that still holds a note, or whose
    // file does not load as it is (its load reports it, may recover it from the backup
    // copy, and remembers a damaged file), takes the load, change and save, in the list's
    // order.
    const std::vector<char> clean = profilesLoadingWithoutStickyNotes();
    changeEveryProfile([](AppConfiguration &c) {
        if (!hasStickyNotes(c))
            return false;
        c.removeStickyNoteActions();
        return true;
    }, &clean);
}

std::vector<char> ConfigStore::profilesLoadingWithoutStickyNotes() const
{
    const qsizetype count = m_appProfileBindings.size();
    QStringList paths;
    paths.reserve(count);
    // A later binding of a profile is loaded again as before: the first may change its file.
    std::vector<char> later(size_t(count), 0);
    QSet<QUuid> seen;
    seen.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QUuid id = m_appProfileBindings.at(i).id;
        paths.append(profileURL(id));
        // Looked up before the id is inserted, so the first binding of a profile is not marked:
        // ids P, Q, P give 0, 0, 1.
        later[size_t(i)] = seen.contains(id);
        seen.insert(id);
    }
    // One byte per binding (not vector<bool>'s bits): the threads write their own.
    std::vector<char> clean(size_t(count), 0);
    // The callback shares the index of the paths and refers to locals here, so its last call must
    // end before this method returns. An entry it leaves at 0 sends that profile through the full
    // load.
    m_files->readEach(paths, [&](qsizetype i, const Result<QByteArray, FileError> &bytes) {
        if (later[size_t(i)] || !bytes.ok())
            return;
        const auto decoded = AppConfiguration::decode(bytes.value());
        clean[size_t(i)] = decoded.ok() && !hasStickyNotes(decoded.value());
    });
    return clean;
}

StickyNoteSaveResult ConfigStore::updateStickyNote(const QUuid &noteID, const std::optional<QString> &label,
                                                   const std::optional<QString> &content)
{
    QList<ActionItem> notes = m_globalStickyNotes;
    for (ActionItem &n : notes) {
        if (n.id != noteID)
            continue;
        // The key is the note's id plus two marks, "l" or a space for the label, "c" or a space
        // for the content. While waiting, a second content edit of a note thus replaces the first,
        // but a label edit of it stays beside them.
        keepEditWhileWaiting(this, [this, noteID, label, content] {
            return updateStickyNote(noteID, label, content).isSaved();
        }, {m_stickyNotesURL}, JsonFields::uuidText(noteID) + (label ? u'l' : u' ') + (content ? u'c' : u' '));
        if (label)
            n.label = *label;
        if (content)
            n.content = *content;
        return saveStickyNotesFromWindow(notes);
    }
    return StickyNoteSaveResult::noteMissing();
}

StickyNoteSaveResult ConfigStore::saveStickyNotesFromWindow(const QList<ActionItem> &notes)
{
    // The file is written first: on failure the list in memory stays as it was and no signal goes
    // out.
    const QString failure = m_writer.write(JsonFields::encode(ActionItem::listToJson(notes)), m_stickyNotesURL);
    if (!failure.isNull())
        return StickyNoteSaveResult::writeFailed(failure);
    m_stickyNotesUnsaved = false;
    setGlobalStickyNotes(notes);
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    return StickyNoteSaveResult::saved();
}

StickyNoteSaveResult ConfigStore::restoreStickyNote(const ActionItem &note)
{
    if (note.type != ActionType::stickyNote)
        return StickyNoteSaveResult::noteMissing();
    for (const ActionItem &n : std::as_const(m_globalStickyNotes))
        if (n.id == note.id)
            return updateStickyNote(note.id, std::nullopt, note.content.value_or(QString()));
    // Kept here and not above the loop, since updateStickyNote keeps an edit of its own. Without a
    // key, restores do not replace one another.
    keepEditWhileWaiting(this, [this, note] { return restoreStickyNote(note).isSaved(); }, {m_stickyNotesURL});
    QList<ActionItem> notes = m_globalStickyNotes;
    notes.append(note);
    ActionItem::sortByLabel(notes);
    return saveStickyNotesFromWindow(notes);
}

QUuid ConfigStore::resolveGlobalStickyNote(const ActionItem &action)
{
    if (action.type != ActionType::stickyNote)
        return action.id;
    for (const ActionItem &n : m_globalStickyNotes) {
        if (n.id == action.id)
            return n.id;
    }
    // The label is not compared here, unlike in collectStickyNotes: equal content is enough to use
    // an existing note. An action without content matches by id or is added.
    if (action.content) {
        for (const ActionItem &n : m_globalStickyNotes) {
            if (n.content == action.content)
                return n.id;
        }
    }
    // Replayed on the list as read again, this adds nothing if a matching note is there by then.
    // The result is true throughout, as takeUpDataFolder tells a failed write by its failure
    // count.
    keepEditWhileWaiting(this, [this, action] {
        resolveGlobalStickyNote(action);
        return true;
    }, {m_stickyNotesURL});
    QList<ActionItem> notes = m_globalStickyNotes;
    notes.append(action);
    ActionItem::sortByLabel(notes);
    // Memory comes before the file here, so a failed save is reported while the note stays in the
    // list.
    setGlobalStickyNotes(notes);
    reportIfAny(saveStickyNotes());
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    return action.id;
}

void ConfigStore::deleteStickyNote(const ActionItem &action)
{
    if (action.type != ActionType::stickyNote)
        return;
    // The action is captured by value because the replay runs after this call has returned. It
    // repeats the whole deletion, slots and profiles included.
    keepEditWhileWaiting(this, [this, action] {
        deleteStickyNote(action);
        return true;
    }, {m_stickyNotesURL});
    QList<ActionItem> notes = m_globalStickyNotes;
    notes.removeIf([&action](const ActionItem &n) { return n.id == action.id; });
    setGlobalStickyNotes(notes);
    reportIfAny(saveStickyNotes());

    AppConfiguration d = m_defaultConfiguration;
    // Slots naming the note are cleared along with it, or they would refer to an id no longer in
    // the list.
    d.clearSlotReferences(action.id);
    d.removeStickyNoteActions();
    setDefaultConfiguration(normalizedConfiguration(d));
    reportIfAny(saveDefaultConfiguration());

    changeEveryProfile([&action](AppConfiguration &c) {
        c.clearSlotReferences(action.id);
        c.removeStickyNoteActions();
        return true;
    });
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
}
