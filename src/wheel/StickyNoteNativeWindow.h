#pragma once
// Keeps one sticky-note window: its note id, the text last loaded or saved, the saved
// marker in its title, and the confirmation before unsaved edits are closed.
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

    // Asks whether to save unsaved edits: returns 1000 (保存), 1001 (不保存) or other (取消).
    using CloseQuestion = std::function<int()>;

    StickyNoteNativeWindow(const QUuid &actionID, const QString &title, const QString &content,
                           Mode mode, CloseQuestion askOnClose, QObject *parent = nullptr);
    ~StickyNoteNativeWindow() override;

    std::function<void()> onClose;
    std::function<void(const QUuid &, const QString &)> onSave;

    Mode mode() const { return m_mode; }
    QUuid actionID() const { return m_actionID; }
    StickyNoteWindow *window() const { return m_window; }
    QString text() const;
    QString savedContent() const { return m_savedContent; }
    QString savedTitleSuffix() const { return m_savedTitleSuffix; }
    bool isVisible() const;
    bool hasUnsavedEdits() const;

    // Title = label + saved suffix; the text is replaced only when it differs and there
    // are no unsaved edits (a preview has none); the size follows the text.
    void update(const QString &label, const QString &content);
    void markSaved(const QString &text);
    void activate(bool later = false);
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
};
