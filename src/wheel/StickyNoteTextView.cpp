#include "wheel/StickyNoteTextView.h"

#include <QPainter>

StickyNoteTextView::StickyNoteTextView(QWidget *parent)
    : BoundedPlainTextEdit(parent)
{
    setViewportMargins(horizontalInset, 0, horizontalInset, 0);
    // The room around the view is the text's background, not the window's.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Qt's own caret is not drawn; paintEvent draws it beside the character.
    setCursorWidth(0);
}

void StickyNoteTextView::paintEvent(QPaintEvent *event)
{
    BoundedPlainTextEdit::paintEvent(event);
    // Where and when Qt would draw its caret: the paint context names the position only
    // while the caret blinks on and the view shows one.
    const bool showsCaret = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    if (!showsCaret || getPaintContext().cursorPosition < 0)
        return;
    const QRect at = cursorRect();
    const QRect caret(at.left() - caretWidth, at.top(), caretWidth, at.height());
    if (!event->rect().intersects(caret))
        return;
    QPainter painter(viewport());
    painter.fillRect(caret, palette().color(QPalette::Text));
}
