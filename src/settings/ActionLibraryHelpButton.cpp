/*
 * Paints a small round help symbol and keeps one bubble alive while the symbol is hovered or
 * focused. Pointer and focus events all end in updateBubble, which compares the wanted state with
 * m_bubble and creates or drops the bubble. The bubble is a child of the top-level window, not of
 * the symbol, so while it exists an event filter on the symbol and its containers moves it along.
 */
#include "settings/ActionLibraryHelpButton.h"

#include "settings/SettingsButtonPainter.h"
#include "settings/SettingsDesign.h"
#include "ui/FocusRing.h"

#include <QEnterEvent>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
// The bubble: the message at its ideal size, padded 10 x 7, panel fill, border 0.1,
// shadow 0.1 (radius 3, 1 down).
class HelpBubble : public QWidget
{
public:
    HelpBubble(const QString &message, QWidget *parent)
        : QWidget(parent), m_message(message)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The font is set before measuring, since fontMetrics and the later painting both use the
        // widget's own font.
        setFont(SettingsDesign::systemFont(11, QFont::Normal));
        const QSize text = fontMetrics().size(Qt::TextSingleLine, message);
        // 20 and 14 are the padding on both sides; the extra 6 leaves room at the right and bottom
        // for the shadow, and paintEvent takes it off again. Text of 100 x 14 gives a widget of
        // 126 x 34 with a face of 120 x 28.
        resize(text.width() + 20 + 6, text.height() + 14 + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme scheme = SettingsDesign::schemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(0, 0, -6, -6);
        SettingsButtonPainter::paintShadow(p, face, 0.1, 3, 1);
        QPainterPath path;
        path.addRoundedRect(face, 8, 8);
        p.fillPath(path, SettingsDesign::panelBackground(scheme));
        SettingsButtonPainter::paintRoundedBorder(p, face, scheme, 0.1);
        p.setPen(SettingsDesign::primary(scheme));
        p.drawText(face, Qt::AlignCenter, m_message);
    }

private:
    QString m_message;
};
} // namespace

ActionLibraryHelpButton::ActionLibraryHelpButton(const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message)
{
    setFixedSize(16, 16);
    setAccessibleName(message);
    setToolTip(QString());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

void ActionLibraryHelpButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    updateBubble();
    update();
}

void ActionLibraryHelpButton::updateBubble()
{
    // Either reason is enough, so a bubble shown for the focus stays when the pointer leaves, and
    // the other way round.
    const bool shown = m_hovered || hasFocus();
    if (shown && !m_bubble) {
        // The bubble lies over the list below, so it lives in the top-level window.
        QWidget *host = window();
        auto *bubble = new HelpBubble(m_message, host);
        // Stored before placeBubble, which does nothing without it, and placed before show, so the
        // bubble never appears at the window's corner.
        m_bubble = bubble;
        placeBubble();
        bubble->show();
        bubble->raise();
        watchMoves(true);
    } else if (!shown && m_bubble) {
        watchMoves(false);
        // The pointer is cleared at once although the deletion waits for the event loop, so
        // hovering again before then makes a new bubble.
        m_bubble->deleteLater();
        m_bubble = nullptr;
    }
}

void ActionLibraryHelpButton::placeBubble()
{
    // Window coordinates are the bubble's parent coordinates: a symbol at (100, 50) in the window
    // puts the bubble at (122, 46).
    if (m_bubble)
        m_bubble->move(mapTo(window(), QPoint(22, -4)));
}

void ActionLibraryHelpButton::watchMoves(bool watch)
{
    // The symbol moves in the window when it moves in its container or a container moves
    // in its own; the window's own moves carry the bubble along.
    for (QWidget *w = this; w && !w->isWindow(); w = w->parentWidget()) {
        if (watch)
            w->installEventFilter(this);
        else
            w->removeEventFilter(this);
    }
}

bool ActionLibraryHelpButton::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends these events after the geometry has changed, so the mapping already gives the new
    // place. The event is only observed and goes on to its widget.
    if (m_bubble && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBubble();
    return QWidget::eventFilter(watched, event);
}

void ActionLibraryHelpButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    updateBubble();
    update();
}

void ActionLibraryHelpButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    updateBubble();
    update();
}

void ActionLibraryHelpButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ActionLibraryHelpButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ActionLibraryHelpButton::paintEvent(QPaintEvent *)
{
    // "questionmark.circle", 12 px: a ring with a question mark.
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_hovered || hasFocus() ? SettingsDesign::systemAccent(scheme) : SettingsDesign::secondary(scheme);
    // An 11 wide circle with a 1.1 pen covers about 12 px, centred in the 16 px widget.
    const QRectF ring(2.5, 2.5, 11, 11);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setFont(SettingsDesign::systemFont(9, QFont::DemiBold));
    p.drawText(ring.adjusted(0, -0.5, 0, 0), Qt::AlignCenter, QStringLiteral("?"));
    if (FocusRing::isShown(this)) {
        p.setPen(QPen(FocusRing::colour(scheme), FocusRing::width));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}
