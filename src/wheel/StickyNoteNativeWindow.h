#pragma once
// Keeps one sticky-note window: its note id, the text last loaded or saved, the saved
// marker in its title, the confirmation before unsaved edits are closed, and what it
// shows once its note has been deleted elsewhere (the text stays until the user decides).
#include "wheel/StickyNoteWindow.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>

class StickyNoteNativeWindow : public QObject
{
    Q_OBJECT
public:
    using Mode = StickyNoteWindow::Mode;
    static inline const QString savedSuffix = QStringLiteral(" — 已保存");
    static inline const QString deletedSuffix = QStringLiteral(" — 已删除");
    static inline const QString deletedNotice =
        QStringLiteral("这条便签已被删除。文字仍保留在此窗口中，按 Ctrl+S 可将其存为新便签。");

    // Asks whether to save unsaved edits: returns 1000 (保存), 1001 (不保存) or other (取消).
    using CloseQuestion = std::function<int()>;

    StickyNoteNativeWindow(const QUuid &actionID, const QString &title, const QString &content,
                           Mode mode, CloseQuestion askOnClose, QObject *parent = nullptr);
    ~StickyNoteNativeWindow() override;

    std::function<void()> onClose;
    // Asked to save the note's text; answers whether it was saved (false keeps a closing
    // window open, with its text).
    std::function<bool(const QUuid &, const QString &)> onSave;
    // Asked before a window whose note was deleted closes: 1000 keep the text as a note
    // again, 1001 close without it, other: stay open.
    CloseQuestion askOnCloseDeleted;

    Mode mode() const { return m_mode; }
    QUuid actionID() const { return m_actionID; }
    StickyNoteWindow *window() const { return m_window; }
    QString text() const;
    QString savedContent() const { return m_savedContent; }
    QString savedTitleSuffix() const { return m_savedTitleSuffix; }
    QString label() const { return m_label; }
    // A new label for the title; the text stays as it is.
    void setLabel(const QString &label);
    bool isNoteDeleted() const { return m_noteDeleted; }
    // Marks the window's note as deleted elsewhere (title and notice say so) or back.
    void setNoteDeleted(bool deleted);
    // Shows why the last save did not reach the disk (the store's text); a later save
    // that succeeds clears it.
    void showSaveFailure(const QString &message);
    static QString saveFailureNotice(const QString &message);
    // The title from the label and the markers.
    void refreshTitle();
    bool isVisible() const;
    bool hasUnsavedEdits() const;
    // Text that lives only in this window: unsaved edits, or any text once its note was
    // deleted elsewhere.
    bool hasTextOnlyHere() const { return m_mode == Mode::pinned && (m_noteDeleted || hasUnsavedEdits()); }

    // Title = label + saved suffix; the text is replaced only when it differs and there
    // are no unsaved edits (a preview has none); the size follows the text.
    void update(const QString &label, const QString &content);
    void markSaved(const QString &text);
    void activate(bool later = false);
    // On screen and in front, restored when minimised, so a question about it is seen
    // together with it.
    void bringForward();
    void resizeForText();

    // Height of a note window for text: 108 for short texts, else the text's height plus
    // room, at most 360 (preview) or 520 (pinned).
    static int heightForText(const QString &text, Mode mode);
    static constexpr int width = 420;

private:
    QUuid m_actionID;
    Mode m_mode;
    QPointer<StickyNoteWindow> m_window;
    QString m_savedContent;
    QString m_savedTitleSuffix;
    QString m_label;
    CloseQuestion m_askOnClose;
    bool m_noteDeleted = false;
    QString m_saveFailure;

    void refreshNotice();
};
