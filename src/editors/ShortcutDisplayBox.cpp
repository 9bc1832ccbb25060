/*
 * Shows the current shortcut in a rounded box, with a border, a countdown badge and a focus ring
 * that follow its state. The owner pushes everything in through setState, which updates the labels
 * and restyles them when the font size or the recording flag changes. Text scrolls in an inner
 * area, while border, background and ring are painted by the box itself beneath it. The badge lies
 * outside the layout and is placed by hand.
 */
#include "editors/ShortcutDisplayBox.h"

#include "editors/EditorColors.h"
#include "ui/FocusRing.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

ShortcutDisplayBox::ShortcutDisplayBox(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_label(new QLabel),
      m_countdown(new QLabel(this))
{
    setFixedHeight(108);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    // The margin of 2 leaves the widest border, 2 while recording, uncovered by the scroll area.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The label takes the width of the viewport, so long text wraps and overflows downwards, where
    // the scroll bar is.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport stays unfilled so that the rounded background painted by the box shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The box's stop (arrow keys scroll a long macro): named as the sheet's caption above
    // it, the shortcut it shows read as its description.
    m_scroll->setAccessibleName(QStringLiteral("快捷键"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    m_label->setAutoFillBackground(false);
    // The label was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_label);
    m_countdown->setFont(EditorColors::font(24, QFont::Bold));
    m_countdown->hide();
    setAccessibleName(QStringLiteral("快捷键"));
    // The text scrolls with the keys once it has the focus; the box rings it then.
    m_scroll->installEventFilter(this);
    restyle();
}

// The ring is painted by the box, not by the scroll area, so a focus change there has to request a
// repaint here. The event itself goes on as usual.
bool ShortcutDisplayBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

// Can be called for each tick of the countdown: the style sheets are rebuilt only when the font
// size or the recording flag differs from the last call. A change of recording also needs a
// repaint, because the border's colour and width depend on it.
void ShortcutDisplayBox::setState(const QString &text, int fontSize, bool recording, int secondsRemaining)
{
    m_label->setText(text);
    m_label->setAccessibleName(text);
    m_scroll->setAccessibleDescription(text);
    if (fontSize != m_fontSize) {
        m_fontSize = fontSize;
        restyle();
    }
    if (recording != m_recording) {
        m_recording = recording;
        restyle();
        update();
    }
    // At 0 seconds left the badge is already hidden, even if recording is still on.
    const bool badge = recording && secondsRemaining >= 1;
    if (badge) {
        m_countdown->setText(QString::number(secondsRemaining));
        m_countdown->setAccessibleName(QStringLiteral("剩余 ") + QString::number(secondsRemaining)
                                       + QStringLiteral(" 秒"));
        // The width must fit the new number before it is used for the position. In a box 400 wide,
        // a badge of 30 goes to x = 360 and ends 10 short of the edge.
        m_countdown->adjustSize();
        m_countdown->move(width() - 10 - m_countdown->width(), 8);
        m_countdown->raise();
    }
    m_countdown->setVisible(badge);
}

QString ShortcutDisplayBox::text() const
{
    return m_label->text();
}

QString ShortcutDisplayBox::countdownText() const
{
    // Asks whether the badge would show within the box, so the answer is right even while the box
    // itself is not on screen.
    return m_countdown->isVisibleTo(this) ? m_countdown->text() : QString();
}

// The colours are written into the style sheets as fixed text, so this has to run again when the
// palette changes. It uses the stored font size and recording flag, which must be set before the
// call.
void ShortcutDisplayBox::restyle()
{
    const QPalette pal = palette();
    QFont f = EditorColors::font(m_fontSize, QFont::Medium);
    f.setStyleHint(QFont::SansSerif);
    m_label->setFont(f);
    // Line spacing 3, padded 12 by 10, and 36 more at the trailing edge for the badge.
    m_label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; padding: 10px %2px 10px 12px; line-height: 130%; }")
                               .arg(EditorColors::css(EditorColors::primary(pal)))
                               .arg(m_recording ? 48 : 12));
    // The default sans face draws its digits at one width, so the badge does not jitter.
    m_countdown->setFont(EditorColors::font(24, QFont::Bold));
    m_countdown->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                   .arg(EditorColors::css(EditorColors::red(pal))));
}

void ShortcutDisplayBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void ShortcutDisplayBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const double stroke = m_recording ? 2 : 1;
    // A pen straddles its path, so the path is moved inward by half the stroke. At a stroke of 2
    // the rectangle of a box 108 high runs from 1 to 107, and the line covers the outer 2 on each
    // side.
    const QRectF r = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.fillPath(path, EditorColors::textBackground(pal));
    const QColor secondary = EditorColors::secondary(pal);
    // Idle, the border is meant to be faint whatever alpha the secondary colour has, hence the
    // division: at an alpha of 0.5 the factor is 0.7.
    p.setPen(QPen(m_recording ? EditorColors::red(pal)
                              : EditorColors::withOpacity(secondary, 0.35 / secondary.alphaF()),
                  stroke));
    p.drawPath(path);
    // Drawn last, so the border does not cover the ring.
    if (FocusRing::isShown(m_scroll))
        FocusRing::paint(p, QRectF(rect()), 8, FocusRing::colour(pal));
    // The box may have been resized since the last setState, so the badge is put back at the right
    // edge here. Moving it to where it already is changes nothing, so this does not keep causing
    // repaints.
    if (m_countdown->isVisible())
        m_countdown->move(width() - 10 - m_countdown->width(), 8);
}
