/*
 * Builds the widget of one note and passes saving and closing on to callbacks that its owner sets.
 * The mode given at construction fixes the window flags and the labels: a preview has no notice
 * and a pinned note has no title label, so later methods test those pointers. The save key ends in
 * onSaveRequested, whether the text view or the window receives it. A close request first asks
 * shouldClose and, once accepted, calls onClosed.
 */
#include "wheel/StickyNoteWindow.h"

#include "wheel/StickyNoteTextView.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

// Widgets join the layout from top to bottom: title or notice, then the text, then a pinned note's
// bound line. The window is their parent and deletes them.
StickyNoteWindow::StickyNoteWindow(Mode mode, QWidget *parent)
    : QWidget(parent, mode == Mode::preview
                          ? Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                                | Qt::WindowTransparentForInput | Qt::FramelessWindowHint
                                | Qt::X11BypassWindowManagerHint
                          : Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      m_mode(mode), m_textView(new StickyNoteTextView(this))
{
    // A note is placed by its controller beside the wheel, kept in the screen's area by
    // the note's own rule (ui/ScreenRoom leaves it alone).
    setProperty("kestavonPlacesItself", true);
    // The text view has a focus policy of its own, so it is set to NoFocus as well as the window.
    if (mode == Mode::preview) {
        setProperty("kestavonWindowLevel", 102); // above the wheel overlay
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        m_textView->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (mode == Mode::preview) {
        // A preview floats outside the window manager's care: it shows its title itself.
        m_titleLabel = new QLabel(this);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_titleLabel->setContentsMargins(8, 4, 8, 4);
        // Without this, QLabel would guess the format and render a title that looks like HTML as
        // rich text.
        m_titleLabel->setTextFormat(Qt::PlainText);
        QFont bold = m_titleLabel->font();
        bold.setBold(true);
        m_titleLabel->setFont(bold);
        m_titleLabel->setAutoFillBackground(true);
        m_titleLabel->setBackgroundRole(QPalette::Button);
        layout->addWidget(m_titleLabel);
    }
    if (mode == Mode::pinned) {
        m_notice = new QLabel(this);
        m_notice->setTextFormat(Qt::PlainText);
        m_notice->setWordWrap(true);
        m_notice->setContentsMargins(8, 6, 8, 6);
        m_notice->setAutoFillBackground(true);
        m_notice->setBackgroundRole(QPalette::ToolTipBase);
        m_notice->setForegroundRole(QPalette::ToolTipText);
        m_notice->hide();
        layout->addWidget(m_notice);
    }
    layout->addWidget(m_textView);
    // The cast holds because the constructor always creates m_textView as a StickyNoteTextView.
    if (mode == Mode::pinned) {
        // Under the text, the line that says when what came in passed the text's bound and
        // was cut (as under the sheets' fields), in the colours of the notice above it.
        QLabel *bound = BoundedTextInput::makeNotice(static_cast<StickyNoteTextView *>(m_textView), this);
        bound->setContentsMargins(8, 6, 8, 6);
        bound->setAutoFillBackground(true);
        bound->setBackgroundRole(QPalette::ToolTipBase);
        bound->setForegroundRole(QPalette::ToolTipText);
        layout->addWidget(bound);
    }
    m_textView->setAccessibleName(QStringLiteral("便签内容"));
    m_textView->setReadOnly(mode == Mode::preview);
    // Set after setReadOnly(), which sets interaction flags itself. Without keyboard selection,
    // the preview's text view draws no caret.
    m_textView->setTextInteractionFlags(mode == Mode::preview ? Qt::TextSelectableByMouse
                                                              : Qt::TextEditorInteraction);
    m_textView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_textView->document()->setDocumentMargin(4);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->installEventFilter(this);
}

void StickyNoteWindow::setNotice(const QString &text)
{
    if (!m_notice)
        return;
    m_notice->setText(text);
    m_notice->setAccessibleName(text);
    m_notice->setVisible(!text.isEmpty());
}

// Tests the text, not isVisible(), which is also false while the whole window is hidden. The
// layout has no side margins, so the notice wraps at the full window width.
int StickyNoteWindow::noticeHeight() const
{
    if (!m_notice || m_notice->text().isEmpty())
        return 0;
    return m_notice->heightForWidth(width());
}

QString StickyNoteWindow::notice() const
{
    return m_notice ? m_notice->text() : QString();
}

bool StickyNoteWindow::isSaveKey(const QKeyEvent *event)
{
    return (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_S;
}

bool StickyNoteWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the override makes Qt deliver Ctrl+S as a key press instead of triggering a
    // matching shortcut.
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
            // Consumed even when no callback is set, so the text view never handles the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Setting the window title is enough to update a preview's own title label.
void StickyNoteWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_titleLabel)
        m_titleLabel->setText(windowTitle());
    QWidget::changeEvent(event);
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
    // Ignoring the event makes close() return false, which closeWindowsWithUnstoredText() relies
    // on to stop. Without a shouldClose callback the window simply closes.
    if (shouldClose && !shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    if (onClosed) {
        // Moved out and cleared before the call, so a second close event does not report the
        // closing again.
        auto closed = std::move(onClosed);
        onClosed = nullptr;
        closed();
    }
}
