#include "wheel/StickyNoteWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

StickyNoteWindow::StickyNoteWindow(Mode mode, QWidget *parent)
    : QWidget(parent, mode == Mode::preview
                          ? Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                                | Qt::WindowTransparentForInput | Qt::WindowTitleHint
                          : Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      m_mode(mode), m_textView(new QPlainTextEdit(this))
{
    if (mode == Mode::preview) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        m_textView->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    m_textView->setReadOnly(mode == Mode::preview);
    m_textView->setTextInteractionFlags(mode == Mode::preview ? Qt::TextSelectableByMouse
                                                              : Qt::TextEditorInteraction);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_textView->document()->setDocumentMargin(4);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->installEventFilter(this);
}

bool StickyNoteWindow::isSaveKey(const QKeyEvent *event)
{
    return (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_S;
}

bool StickyNoteWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_mode == Mode::pinned && isSaveKey(key)) {
            event->accept();
            return true;
        }
    }
    if (watched == m_textView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_mode == Mode::pinned && isSaveKey(key)) {
            if (onSaveRequested)
                onSaveRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StickyNoteWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_mode == Mode::pinned && isSaveKey(event)) {
        if (onSaveRequested)
            onSaveRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StickyNoteWindow::closeEvent(QCloseEvent *event)
{
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (onClosed) {
        auto closed = std::move(onClosed);
        onClosed = nullptr;
        closed();
    }
}
