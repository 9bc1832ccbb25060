#pragma once
// Owns the hover preview of a sticky note beside the wheel and every pinned note window.
// Pinned notes save into the global sticky-note list and follow its changes. A pinned
// window belongs to its note (by id): notes that share a label, or a renamed note, keep
// windows of their own. Main thread.
#include "model/ActionItem.h"
#include "model/StickyNoteSaveResult.h"
#include "wheel/WheelGeometry.h"
#include "wheel/StickyNoteNativeWindow.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class StickyNoteWindowController : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        // The global sticky notes as they stand now.
        std::function<QList<ActionItem>()> globalStickyNotes;
        // Saves a note's new content (no new label) and tells what became of it.
        std::function<StickyNoteSaveResult(const QUuid &id, const QString &content)> updateStickyNote;
        // Puts a note deleted meanwhile back into the list, with the window's text.
        std::function<StickyNoteSaveResult(const ActionItem &note)> restoreStickyNote;
        // Calls onChange after every change of the configuration.
        std::function<void(QObject *context, std::function<void()> onChange)> observeConfiguration;
        // Asks whether to save unsaved edits (1000 save, 1001 discard, other cancel).
        std::function<int()> askSaveChanges;
        // Asks, before the window of a deleted note closes, whether to keep its text as a
        // note (1000 keep, 1001 discard, other cancel).
        std::function<int()> askKeepDeletedNote;
        // The overlay window, to keep the preview above it (may be null).
        std::function<QWidget *()> overlayWindow;
        // The wheel on screen, which a note opening beside it keeps clear of (none: no
        // wheel shows).
        std::function<std::optional<WheelGeometry::Disc>()> shownWheel;
        // Screens for placing windows (default: the screens Qt knows).
        std::function<QList<WheelGeometry::ScreenArea>(int *primary)> screens;
    };

    static StickyNoteWindowController &shared();
    explicit StickyNoteWindowController(Environment environment, QObject *parent = nullptr);
    ~StickyNoteWindowController() override;

    void showPreview(const ActionItem &note, bool placeLeft, QPointF anchor);
    void hidePreview();
    void pin(const ActionItem &note, bool placeLeft, QPointF anchor);
    void handleConfigurationDidChange();

    // Ending the program. A quit the user chose: every pinned window whose text lives only
    // there is brought forward and closed as the user would close it (it asks as on close);
    // false as soon as one stays open, the user keeping it (the quit should stop there).
    bool closeWindowsWithUnstoredText();
    // A quit nobody watches (a signal, the session ending): stores every such text without
    // asking (a note deleted meanwhile is kept as a note again) and logs what could not be
    // stored; the number of texts not stored. The windows stay as they are: a text the disk
    // refused is still theirs, should the program go on (a logout called off).
    int storeTextsWithoutAsking();

    StickyNoteNativeWindow *previewWindow() const { return m_previewWindow; }
    std::optional<QUuid> previewActionID() const { return m_previewActionID; }
    const QHash<QUuid, QPointer<StickyNoteNativeWindow>> &pinnedWindows() const { return m_pinnedWindows; }

    // The gap between a note window and what it opens beside: its anchor, the wheel's rim.
    static constexpr double anchorGap = 12;

    // Where a window of size goes beside anchor (global logical coordinates), kept inside
    // the visible area of the anchor's screen. With the wheel given, the window stays
    // beside it on its side, the gap away from its rim.
    static QRect frameNearAnchor(bool placeLeft, QSize size, QPointF anchor,
                                 const QList<WheelGeometry::ScreenArea> &screens, int primary,
                                 std::optional<WheelGeometry::Disc> wheel = std::nullopt);

private:
    QRect frameFor(bool placeLeft, QSize size, QPointF anchor) const;
    void placePreview(bool placeLeft, QPointF anchor);
    void bringPinnedToFront(StickyNoteNativeWindow *window);
    bool saveNote(const QUuid &id, const QString &text);
    StickyNoteSaveResult storeNote(const QUuid &id, const QString &text);
    void removePinnedWindow(const QUuid &id);

    Environment m_env;
    QPointer<StickyNoteNativeWindow> m_previewWindow;
    std::optional<QUuid> m_previewActionID;
    QHash<QUuid, QPointer<StickyNoteNativeWindow>> m_pinnedWindows;
    // The notes of the pinned windows as last seen (to put one back that was deleted).
    QHash<QUuid, ActionItem> m_pinnedNotes;
};
