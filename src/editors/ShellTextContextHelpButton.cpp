/*
 * Opens and closes the help popover beside the question-mark button and draws that button's icon.
 * Pointer, click, hide and outside-press events change the hover and pin flags, and presenting or
 * dismissing goes through setPresented, which keeps the flag, the popover, the press filter and
 * the icon colour in step. A single-shot timer bridges the gap between button and popover: leaving
 * either starts it, entering either stops it. The popover is built on first show and reused after
 * that.
 */
#include "editors/ShellTextContextHelpButton.h"

#include "editors/EditorColors.h"
#include "editors/ShellTextContextHelpContent.h"
#include "ui/ApplicationFilters.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The floating frame of the popover: no focus taken, no input grabbed, so the pointer
// can still move between the button and it.
class PopoverFrame : public QWidget
{
public:
    explicit PopoverFrame(QWidget *parent)
        : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette pal = palette();
        // Square outer corners: without a compositor a translucent window shows black there.
        p.fillRect(rect(), pal.color(QPalette::Window));
        p.setPen(QPen(EditorColors::withOpacity(EditorColors::secondary(pal), 0.5), 1));
        // Half a pixel inward, so the 1-wide line falls on whole pixels inside the window instead
        // of being cut at its edge.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

ShellTextContextHelpButton::ShellTextContextHelpButton(QWidget *parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setFixedSize(24, 24);
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("查看文字变量说明"));
    setAccessibleDescription(QStringLiteral("显示变量含义和调用方式"));
    setToolTip(QString());
    m_dismissTask.setSingleShot(true);
    m_dismissTask.setInterval(dismissDelayMs);
    // The flags are read when the time is up, not when it was started, so a popover that has been
    // pinned or entered again meanwhile stays open.
    connect(&m_dismissTask, &QTimer::timeout, this, [this] {
        if (!m_isPinned && !m_isButtonHovered && !m_isPopoverHovered)
            setPresented(false);
    });
    connect(this, &QToolButton::clicked, this, &ShellTextContextHelpButton::handleClick);
    restyle();
}

// The popover is a child of the window, not of the button, so it has to be deleted here. If the
// window destroyed it first, the QPointer is null and the delete does nothing.
ShellTextContextHelpButton::~ShellTextContextHelpButton()
{
    m_dismissTask.stop();
    ApplicationFilters::remove(this);
    delete m_popover.data();
}

QWidget *ShellTextContextHelpButton::popover() const
{
    return m_isPresented ? m_popover.data() : nullptr;
}

// A popover opened by hovering is not pinned yet, so the first click pins it and leaves it open;
// the next click closes it. After that it stays closed under a resting pointer until the pointer
// enters again or the button is clicked.
void ShellTextContextHelpButton::handleClick()
{
    m_dismissTask.stop();
    if (m_isPresented && m_isPinned) {
        setPresented(false);
        return;
    }
    m_isPinned = true;
    setPresented(true);
}

// On the way back from the popover this cancels the pending close; setPresented then finds it
// already open and does nothing.
void ShellTextContextHelpButton::pointerEnteredButton()
{
    m_isButtonHovered = true;
    m_dismissTask.stop();
    setPresented(true);
}

void ShellTextContextHelpButton::pointerLeftButton()
{
    m_isButtonHovered = false;
    scheduleDismiss();
}

void ShellTextContextHelpButton::pointerEnteredPopover()
{
    m_isPopoverHovered = true;
    m_dismissTask.stop();
}

void ShellTextContextHelpButton::pointerLeftPopover()
{
    m_isPopoverHovered = false;
    scheduleDismiss();
}

// Each leave counts the full delay anew. Leaving the button at 0 ms and reaching the popover at
// 120 ms stops the timer; leaving the popover at 1000 ms closes it at 1300 ms. A pinned popover
// starts no countdown.
void ShellTextContextHelpButton::scheduleDismiss()
{
    m_dismissTask.stop();
    if (m_isPinned)
        return;
    m_dismissTask.start();
}

void ShellTextContextHelpButton::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    if (presented) {
        showPopover();
    } else {
        // Closing resets the pin and the popover's hover flag, so the next hover opens an unpinned
        // popover and one that vanished under the pointer does not still count as hovered.
        m_dismissTask.stop();
        m_isPinned = false;
        m_isPopoverHovered = false;
        if (m_popover)
            m_popover->hide();
        ApplicationFilters::remove(this);
    }
    // Comes after the flag has changed, since the icon colour is chosen from it.
    restyle();
}

void ShellTextContextHelpButton::showPopover()
{
    if (!m_popover) {
        // Parented to the window, which makes the tool-tip window belong to it. The close button
        // inside calls back into setPresented, so it takes the same path as the other ways to
        // close.
        auto *frame = new PopoverFrame(window());
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ShellTextContextHelpContent([this] { setPresented(false); }, frame));
        frame->installEventFilter(this);
        m_popover = frame;
    }
    // A separate window does not inherit the button's palette, so it is copied at each show. The
    // size must be settled before the position below is worked out from it.
    m_popover->setPalette(palette());
    m_popover->adjustSize();
    // Beside the button, its trailing edge: the popover opens to the right.
    QPoint at = mapToGlobal(QPoint(width() + 4, height() / 2 - m_popover->height() / 2));
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow, when the popover is taller than the screen. With top 0, bottom 1079 and
        // a height of 400, y stays within 0 to 679.
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - m_popover->height())));
        // No room on the right: it flips to the left of the button with the same gap of 4.
        if (at.x() + m_popover->width() > area.right())
            at.setX(mapToGlobal(QPoint(0, 0)).x() - 4 - m_popover->width());
    }
    m_popover->move(at);
    m_popover->show();
    m_popover->raise();
    // A click anywhere else closes it, as a popover does.
    ApplicationFilters::install(ApplicationFilter::HelpPopover, this);
}

void ShellTextContextHelpButton::enterEvent(QEnterEvent *event)
{
    pointerEnteredButton();
    QToolButton::enterEvent(event);
}

void ShellTextContextHelpButton::leaveEvent(QEvent *event)
{
    pointerLeftButton();
    QToolButton::leaveEvent(event);
}

void ShellTextContextHelpButton::hideEvent(QHideEvent *event)
{
    // The button leaves the screen: no close is left pending, the popover goes.
    m_dismissTask.stop();
    setPresented(false);
    QToolButton::hideEvent(event);
}

// Serves two sources: the popover frame, for enter and leave, and the filter installed while it is
// open, for presses elsewhere. It returns false throughout, so the press that closes the popover
// still reaches its target.
bool ShellTextContextHelpButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover) {
        if (event->type() == QEvent::Enter)
            pointerEnteredPopover();
        else if (event->type() == QEvent::Leave)
            pointerLeftPopover();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_isPresented) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A press on the button counts as inside. Otherwise it would close a pinned popover, and
        // the click that follows would find it closed and open it again.
        const bool inside = widget
                            && (widget == this || isAncestorOf(widget) || widget == m_popover
                                || (m_popover && m_popover->isAncestorOf(widget)));
        // Presses can also arrive for a QWindow, which is no QWidget. Those are ignored, or a
        // press inside the popover would close it by way of its own window.
        if (widget && !inside)
            setPresented(false);
    }
    return false;
}

void ShellTextContextHelpButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QToolButton::changeEvent(event);
}

void ShellTextContextHelpButton::restyle()
{
    const QPalette pal = palette();
    const QColor colour = m_isPresented ? EditorColors::accent(pal) : EditorColors::secondary(pal);
    // The question-mark symbol, drawn in the state's colour.
    QPixmap pixmap(QSize(28, 28));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.3));
    p.drawEllipse(QRectF(1, 1, 12, 12));
    QFont f = EditorColors::font(10, QFont::Bold);
    p.setFont(f);
    p.drawText(QRectF(1, 1, 12, 12), Qt::AlignCenter, QStringLiteral("?"));
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    setIcon(QIcon(pixmap));
}
