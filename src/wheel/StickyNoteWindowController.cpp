#include "wheel/StickyNoteWindowController.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

StickyNoteWindowController::StickyNoteWindowController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (m_env.observeConfiguration)
        m_env.observeConfiguration(this, [this] { handleConfigurationDidChange(); });
}

StickyNoteWindowController::~StickyNoteWindowController()
{
    delete m_previewWindow;
    for (const auto &window : std::as_const(m_pinnedWindows))
        delete window;
}

QRect StickyNoteWindowController::frameNearAnchor(bool placeLeft, QSize size, QPointF anchor,
                                                  const QList<WheelGeometry::ScreenArea> &screens,
                                                  int primary, std::optional<WheelGeometry::Disc> wheel)
{
    const double w = size.width();
    const double h = size.height();
    const int index = WheelGeometry::screenIndexContaining(anchor, screens, primary);
    const std::optional<QRectF> area =
        index >= 0 ? std::optional<QRectF>(screens[index].visibleFrame) : std::nullopt;
    double y = anchor.y() - h / 2;
    if (area) {
        // The top first, then the bottom: a window taller than the area ends at its bottom.
        if (y < area->top())
            y = area->top();
        if (y + h > area->bottom())
            y = area->bottom() - h;
    }
    auto beside = [&](bool left) {
        double x = left ? anchor.x() - w - anchorGap : anchor.x() + anchorGap;
        if (wheel) {
            // The anchor lies on the rim of a sector: a window beside a sector above or
            // below the middle would reach over the rim. It moves out sideways until its
            // nearest corner or edge is the gap away from the rim.
            const double clear = wheel->radius + anchorGap;
            const double dy = std::max({0.0, wheel->centre.y() - (y + h), y - wheel->centre.y()});
            if (dy < clear) {
                const double half = std::sqrt(clear * clear - dy * dy);
                x = left ? std::min(x, wheel->centre.x() - half - w) : std::max(x, wheel->centre.x() + half);
            }
        }
        return x;
    };
    double x = beside(placeLeft);
    if (area) {
        // Beside a wheel near the screen's edge the window takes the other side, where it
        // fits, rather than be pushed back over the wheel.
        auto fits = [&](double at) { return at >= area->left() && at + w <= area->right(); };
        if (wheel && !fits(x) && fits(beside(!placeLeft)))
            x = beside(!placeLeft);
        if (x + w > area->right())
            x = area->right() - w;
        if (x < area->left())
            x = area->left();
        if (wheel) {
            // Room on neither side (a small screen): pushed back by the screen's edge, the
            // window moves up or down, away from the middle, until it leaves the rim free,
            // where the screen has that room.
            const double clear = wheel->radius + anchorGap;
            const double dx = std::max({0.0, wheel->centre.x() - (x + w), x - wheel->centre.x()});
            const double dy = std::max({0.0, wheel->centre.y() - (y + h), y - wheel->centre.y()});
            if (std::hypot(dx, dy) < clear) {
                const double half = std::sqrt(clear * clear - dx * dx);
                const double away = anchor.y() <= wheel->centre.y() ? wheel->centre.y() - half - h
                                                                     : wheel->centre.y() + half;
                if (away >= area->top() && away + h <= area->bottom())
                    y = away;
            }
        }
    }
    return QRect(qRound(x), qRound(y), size.width(), size.height());
}

QRect StickyNoteWindowController::frameFor(bool placeLeft, QSize size, QPointF anchor) const
{
    int primary = -1;
    const QList<WheelGeometry::ScreenArea> screens =
        m_env.screens ? m_env.screens(&primary) : WheelGeometry::currentScreens(&primary);
    return frameNearAnchor(placeLeft, size, anchor, screens, primary,
                           m_env.shownWheel ? m_env.shownWheel() : std::nullopt);
}

void StickyNoteWindowController::showPreview(const ActionItem &note, bool placeLeft, QPointF anchor)
{
    if (note.type != ActionType::stickyNote) {
        hidePreview();
        return;
    }
    const QString content = note.content.value_or(QString());
    if (m_previewWindow && m_previewActionID == note.id && m_previewWindow->isVisible()) {
        m_previewWindow->update(note.label, content);
        placePreview(placeLeft, anchor);
        return;
    }
    hidePreview();
    auto *window = new StickyNoteNativeWindow(note.id, note.label, content, StickyNoteNativeWindow::Mode::preview,
                                              {}, this);
    m_previewWindow = window;
    m_previewActionID = note.id;
    QPointer<StickyNoteWindowController> self(this);
    window->onClose = [self] {
        if (!self)
            return;
        self->m_previewWindow = nullptr;
        self->m_previewActionID.reset();
    };
    placePreview(placeLeft, anchor);
}

void StickyNoteWindowController::placePreview(bool placeLeft, QPointF anchor)
{
    if (!m_previewWindow || !m_previewWindow->window())
        return;
    QWidget *w = m_previewWindow->window();
    w->setGeometry(frameFor(placeLeft, w->size(), anchor));
    if (!w->isVisible())
        w->show();
    // Directly above the wheel's window.
    w->raise();
}

void StickyNoteWindowController::hidePreview()
{
    if (!m_previewWindow)
        return;
    StickyNoteNativeWindow *window = m_previewWindow;
    m_previewWindow = nullptr;
    m_previewActionID.reset();
    window->onClose = nullptr;
    if (window->window())
        window->window()->hide();
    window->deleteLater();
}

void StickyNoteWindowController::pin(const ActionItem &note, bool placeLeft, QPointF anchor)
{
    if (note.type != ActionType::stickyNote)
        return;
    hidePreview();
    if (auto it = m_pinnedWindows.find(note.id); it != m_pinnedWindows.end()) {
        StickyNoteNativeWindow *existing = it.value();
        // A minimised window comes back too: a new one in its place would drop its edits.
        if (existing && existing->window()) {
            existing->setLabel(note.label); // the text, even with unsaved edits, stays
            if (existing->window()->isMinimized())
                existing->window()->showNormal();
            existing->window()->setGeometry(frameFor(placeLeft, existing->window()->size(), anchor));
            existing->window()->show();
            existing->window()->raise();
            bringPinnedToFront(existing);
            return;
        }
        m_pinnedWindows.erase(it);
        if (existing)
            existing->deleteLater();
    }
    auto *window = new StickyNoteNativeWindow(note.id, note.label, note.content.value_or(QString()),
                                              StickyNoteNativeWindow::Mode::pinned, m_env.askSaveChanges, this);
    m_pinnedWindows.insert(note.id, window);
    m_pinnedNotes.insert(note.id, note);
    QPointer<StickyNoteWindowController> self(this);
    const QUuid id = note.id;
    window->onClose = [self, id] {
        if (self)
            self->removePinnedWindow(id);
    };
    window->onSave = [self](const QUuid &noteID, const QString &text) {
        return self && self->saveNote(noteID, text);
    };
    window->askOnCloseDeleted = m_env.askKeepDeletedNote;
    window->window()->setGeometry(frameFor(placeLeft, window->window()->size(), anchor));
    window->window()->show();
    window->window()->raise();
    window->activate();
    bringPinnedToFront(window);
}

void StickyNoteWindowController::bringPinnedToFront(StickyNoteNativeWindow *window)
{
    window->activate(true);
    QPointer<StickyNoteNativeWindow> weak(window);
    QTimer::singleShot(180, window, [weak] {
        if (weak)
            weak->activate();
    });
}

bool StickyNoteWindowController::saveNote(const QUuid &id, const QString &text)
{
    return storeNote(id, text).isSaved();
}

StickyNoteSaveResult StickyNoteWindowController::storeNote(const QUuid &id, const QString &text)
{
    QPointer<StickyNoteNativeWindow> window = m_pinnedWindows.value(id);
    StickyNoteSaveResult result = StickyNoteSaveResult::saved();
    if (window && window->isNoteDeleted()) {
        // The window said its note was deleted: saving now keeps the text as that note again.
        ActionItem note = m_pinnedNotes.value(id);
        note.id = id;
        note.type = ActionType::stickyNote;
        note.label = window->label();
        note.content = text;
        if (m_env.restoreStickyNote)
            result = m_env.restoreStickyNote(note);
    } else if (m_env.updateStickyNote) {
        result = m_env.updateStickyNote(id, text);
    }
    switch (result.status) {
    case StickyNoteSaveResult::Status::saved:
        if (window) {
            window->setNoteDeleted(false);
            window->markSaved(text);
        }
        break;
    case StickyNoteSaveResult::Status::noteMissing:
        // Deleted meanwhile: nothing was stored. The window says so and keeps the text.
        if (window)
            window->setNoteDeleted(true);
        break;
    case StickyNoteSaveResult::Status::writeFailed:
        // Not on disk: no saved marker, the text stays unsaved, and the window says why
        // (the store's own alert may show the same text once).
        if (window)
            window->showSaveFailure(result.message);
        break;
    }
    return result;
}

bool StickyNoteWindowController::closeWindowsWithUnstoredText()
{
    const QList<QPointer<StickyNoteNativeWindow>> windows = m_pinnedWindows.values();
    for (const QPointer<StickyNoteNativeWindow> &window : windows) {
        if (!window || !window->window() || !window->hasTextOnlyHere())
            continue;
        // The question names no note: the note it is about must be in sight.
        window->bringForward();
        if (!window->window()->close())
            return false;
    }
    return true;
}

int StickyNoteWindowController::storeTextsWithoutAsking()
{
    int failures = 0;
    const QList<QPointer<StickyNoteNativeWindow>> windows = m_pinnedWindows.values();
    for (const QPointer<StickyNoteNativeWindow> &window : windows) {
        if (!window || !window->hasTextOnlyHere())
            continue;
        const QUuid id = window->actionID();
        const QString text = window->text();
        StickyNoteSaveResult result = storeNote(id, text);
        // Deleted without the window having heard of it: the save above found no note and
        // marked the window, so this time the text is kept as the note again.
        if (result.status == StickyNoteSaveResult::Status::noteMissing && window)
            result = storeNote(id, text);
        if (!result.isSaved()) {
            ++failures;
            qWarning("Sticky note \"%s\" was not saved before quitting: %s",
                     qUtf8Printable(window ? window->label() : id.toString()),
                     qUtf8Printable(result.message.isEmpty() ? QStringLiteral("its note no longer exists")
                                                             : result.message));
        }
    }
    return failures;
}

void StickyNoteWindowController::removePinnedWindow(const QUuid &id)
{
    m_pinnedNotes.remove(id);
    if (auto window = m_pinnedWindows.take(id))
        window->deleteLater();
}

void StickyNoteWindowController::handleConfigurationDidChange()
{
    if (!m_env.globalStickyNotes)
        return;
    const QList<ActionItem> notes = m_env.globalStickyNotes();
    for (auto it = m_pinnedWindows.cbegin(); it != m_pinnedWindows.cend(); ++it) {
        StickyNoteNativeWindow *window = it.value();
        if (!window)
            continue;
        const ActionItem *found = nullptr;
        for (const ActionItem &note : notes)
            if (note.id == it.key()) {
                found = &note;
                break;
            }
        if (!found) {
            // Deleted elsewhere: the window keeps its text and says what happened.
            window->setNoteDeleted(true);
            continue;
        }
        m_pinnedNotes.insert(found->id, *found);
        window->setNoteDeleted(false);
        window->update(found->label, found->content.value_or(QString()));
    }
}
