/*
 * Ties one note window to its owner's callbacks and tracks whether its text is saved. The window's
 * text is compared with m_savedContent, which update() and markSaved() move forward; only a pinned
 * note can have unsaved edits. Closing first passes shouldClose, which may ask and save, and then
 * onClosed, which notifies the owner. Changes of label, deletion and save state are kept in
 * fields, from which refreshTitle() and refreshNotice() rebuild what is shown.
 */
#include "wheel/StickyNoteNativeWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

StickyNoteNativeWindow::StickyNoteNativeWindow(const QUuid &actionID, const QString &title,
                                               const QString &content, Mode mode,
                                               CloseQuestion askOnClose, QObject *parent)
    : QObject(parent), m_actionID(actionID), m_mode(mode), m_window(new StickyNoteWindow(mode)),
      m_savedContent(content), m_label(title), m_askOnClose(std::move(askOnClose))
{
    m_window->setWindowTitle(title);
    m_window->textView()->setPlainText(content);
    m_window->resize(width, heightForText(content, mode));
    // The window is deleted through the event loop and can outlive this object, so its callbacks
    // hold a guarded pointer and test it instead of capturing this.
    QPointer<StickyNoteNativeWindow> self(this);
    if (mode == Mode::pinned) {
        m_window->onSaveRequested = [self] {
            if (self && self->m_mode == Mode::pinned && self->onSave)
                self->onSave(self->m_actionID, self->text());
        };
    }
    m_window->shouldClose = [self]() -> bool {
        if (!self || self->m_mode == Mode::preview)
            return true;
        // Without an onSave handler a save counts as failed. As the close answer is the save's own
        // result, a failed save keeps the window open with its text.
        auto save = [&self] { return self->onSave ? self->onSave(self->m_actionID, self->text()) : false; };
        if (self->m_noteDeleted) {
            // The text lives only in this window now: closing asks, as with unsaved edits.
            const int answer = self->askOnCloseDeleted ? self->askOnCloseDeleted() : 1002;
            if (answer == 1000)
                return save();
            return answer == 1001;
        }
        if (!self->hasUnsavedEdits())
            return true;
        // Answer 1000 saves and closes if that worked, 1001 closes without saving, and any other
        // value keeps the window open. With no question installed, unsaved edits default to 1001
        // and close, whereas a deleted note defaults to 1002 and stays.
        const int answer = self->m_askOnClose ? self->m_askOnClose() : 1001;
        if (answer == 1000)
            return save();
        return answer == 1001;
    };
    m_window->onClosed = [self] {
        if (!self)
            return;
        // The handler is moved to a local and both members are emptied before it runs, so it is
        // called at most once and no member is touched after it returns.
        auto closed = std::move(self->onClose);
        self->onClose = nullptr;
        self->onSave = nullptr;
        if (closed)
            closed();
    };
}

StickyNoteNativeWindow::~StickyNoteNativeWindow()
{
    if (m_window) {
        // Cleared before the deferred deletion, so the window neither asks nor reports a close
        // once its controller is gone.
        m_window->onClosed = nullptr;
        m_window->shouldClose = nullptr;
        m_window->deleteLater();
    }
}

QString StickyNoteNativeWindow::text() const
{
    return m_window ? m_window->textView()->toPlainText() : QString();
}

bool StickyNoteNativeWindow::isVisible() const
{
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

bool StickyNoteNativeWindow::hasUnsavedEdits() const
{
    return m_mode == Mode::pinned && text() != m_savedContent;
}

int StickyNoteNativeWindow::heightForText(const QString &text, Mode mode)
{
    const QFontMetrics metrics(QApplication::font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width - 24, 1000000),
                                              Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    // Text up to 64 pixels high gives t = 80 or less and the minimum height of 108; 65 gives 81 +
    // 28 = 109. The cap is reached at a text height of 316 for a preview and 476 for a pinned
    // note.
    const int t = int(std::ceil(double(bounds.height()))) + 16;
    const int height = t <= 80 ? 108 : t + 28;
    return std::min(height, mode == Mode::preview ? 360 : 520);
}

void StickyNoteNativeWindow::resizeForText()
{
    if (!m_window)
        return;
    // A notice comes on top of the text's own room.
    m_window->resize(width, heightForText(text(), m_mode) + m_window->noticeHeight());
    // A shown window that grew past the bottom of its screen's free area moves up as far
    // as it grew past it (never above the area's top), so the notice under the text and
    // the window's lower edge stay on screen.
    if (!m_window->isVisible())
        return;
    const QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = m_window->frameGeometry();
    // With the area's bottom at 1079 and the frame's at 1119, past is 40 and a top of 700 becomes
    // 660. A top of 20 would become -20 and is held at the area's top.
    const int past = frame.bottom() - area.bottom();
    if (past > 0)
        m_window->move(m_window->pos().x(), std::max(area.top(), frame.top() - past));
}

void StickyNoteNativeWindow::refreshTitle()
{
    if (m_window)
        m_window->setWindowTitle(m_label + (m_noteDeleted ? deletedSuffix : QString()) + m_savedTitleSuffix);
}

void StickyNoteNativeWindow::setLabel(const QString &label)
{
    m_label = label;
    refreshTitle();
}

void StickyNoteNativeWindow::setNoteDeleted(bool deleted)
{
    if (deleted == m_noteDeleted)
        return;
    m_noteDeleted = deleted;
    refreshTitle();
    refreshNotice();
}

QString StickyNoteNativeWindow::saveFailureNotice(const QString &message)
{
    return QStringLiteral("便签未能保存，文字仍在此窗口中：") + message;
}

void StickyNoteNativeWindow::showSaveFailure(const QString &message)
{
    m_saveFailure = message;
    refreshNotice();
}

void StickyNoteNativeWindow::refreshNotice()
{
    if (!m_window)
        return;
    const QString before = m_window->notice();
    // Deletion takes precedence over a failed save. The failure message stays in m_saveFailure and
    // shows again if the note is no longer marked deleted.
    if (m_noteDeleted)
        m_window->setNotice(deletedNotice);
    else if (!m_saveFailure.isEmpty())
        m_window->setNotice(saveFailureNotice(m_saveFailure));
    else
        m_window->setNotice(QString());
    // Resizing only on a changed notice leaves a size chosen by the user alone when the same state
    // is reported again.
    if (m_window->notice() != before)
        resizeForText();
}

void StickyNoteNativeWindow::update(const QString &label, const QString &content)
{
    m_label = label;
    if (!m_window)
        return;
    refreshTitle();
    // m_savedContent also stays as it was, so the edits still count as unsaved and closing still
    // asks.
    if (hasUnsavedEdits())
        return; // the edits stay
    // Setting equal text again would reset the cursor and the undo history for nothing.
    if (text() != content)
        m_window->textView()->setPlainText(content);
    m_savedContent = content;
    resizeForText();
}

void StickyNoteNativeWindow::markSaved(const QString &text)
{
    // The baseline is the text that was saved, not the window's present text, so anything typed
    // since then still counts as unsaved.
    m_savedContent = text;
    m_savedTitleSuffix = savedSuffix;
    m_saveFailure.clear();
    refreshNotice();
    refreshTitle(); // the suffix once, however often it is saved
    QPointer<StickyNoteNativeWindow> self(this);
    QTimer::singleShot(1200, this, [self] {
        if (!self)
            return;
        self->m_savedTitleSuffix.clear();
        self->refreshTitle();
    });
}

void StickyNoteNativeWindow::bringForward()
{
    if (m_mode != Mode::pinned || !m_window)
        return;
    // Restored first, because show() in activate() does not by itself bring a window out of the
    // minimized state.
    if (m_window->isMinimized())
        m_window->showNormal();
    activate();
}

void StickyNoteNativeWindow::activate(bool later)
{
    if (m_mode != Mode::pinned)
        return;
    QPointer<StickyNoteNativeWindow> self(this);
    auto work = [self] {
        if (!self || !self->m_window)
            return;
        self->m_window->show();
        self->m_window->raise();
        self->m_window->activateWindow();
        self->m_window->textView()->setFocus();
    };
    // The queued form runs on a later turn of the event loop, when this object or its window may
    // be gone; work tests both before touching them.
    if (later)
        QMetaObject::invokeMethod(this, work, Qt::QueuedConnection);
    else
        work();
}
