/*
 * Draws a menu button whose texts are child labels in a row, while the button itself paints the
 * rounded face and the focus ring. Colours come from the palette by two routes: restyle() writes
 * them into the labels' style sheets at construction and on each palette change, and paintEvent()
 * reads them afresh at every paint. The style picks the margins, the caption and face colours, the
 * chevron's size and whether the value is visible.
 */
#include "editors/MenuChipButton.h"

#include "editors/EditorColors.h"
#include "ui/FocusRing.h"
#include "ui/SchemeColours.h"

#include <QEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

MenuChipButton::MenuChipButton(Style style, const QString &caption, QWidget *parent)
    : QPushButton(parent), m_style(style), m_caption(new QLabel(caption)), m_value(new QLabel),
      m_chevron(new QLabel(QStringLiteral("⇕")))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(caption);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(4);
    if (style == Style::key)
        row->setContentsMargins(10, 6, 10, 6);
    else
        row->setContentsMargins(10, 8, 10, 8);
    // The labels cover much of the button, so they are made transparent to the mouse and the
    // pointer acts on the button beneath them.
    for (QLabel *l : {m_caption, m_value, m_chevron})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The labels were created without a parent; adding them to this button's layout makes them its
    // children, which also settles who deletes them.
    row->addWidget(m_caption);
    row->addWidget(m_value);
    // A preset chip shows only its caption, with the stretch pushing the chevron to the right
    // edge. The hidden label still stores what setValue() is given, so value() and the accessible
    // name work in both styles.
    if (style == Style::preset) {
        m_value->hide();
        row->addStretch(1);
    }
    row->addWidget(m_chevron);
    restyle();
    // Its style sheet keeps Qt's palette changes away from it: a switch of scheme comes
    // through the palette around it.
    SchemeColours::followPalette(this);
}

void MenuChipButton::setValue(const QString &value)
{
    m_value->setText(value);
    setAccessibleName(m_caption->text() + QLatin1Char(' ') + value);
    updateGeometry();
}

QString MenuChipButton::value() const
{
    return m_value->text();
}

QString MenuChipButton::caption() const
{
    return m_caption->text();
}

// The button's own text is empty, so QPushButton's hint would not account for the labels; the
// layout's hint covers them with their spacing and margins.
QSize MenuChipButton::sizeHint() const
{
    return layout()->sizeHint();
}

void MenuChipButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QPushButton::changeEvent(event);
}

void MenuChipButton::restyle()
{
    const QPalette pal = palette();
    const QString secondary = EditorColors::css(EditorColors::secondary(pal));
    const QString primary = EditorColors::css(EditorColors::primary(pal));
    m_caption->setFont(EditorColors::font(13));
    m_caption->setStyleSheet(QStringLiteral("color: %1;").arg(m_style == Style::key ? secondary : primary));
    m_value->setFont(EditorColors::font(13, QFont::Medium));
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(primary));
    m_chevron->setFont(m_style == Style::key ? EditorColors::caption2Font() : EditorColors::captionFont());
    m_chevron->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    // Setting a style sheet changes the palette, which calls this again: only real changes.
    const QString sheet = QStringLiteral("MenuChipButton::menu-indicator { image: none; width: 0px; }");
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

void MenuChipButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor secondary = EditorColors::secondary(pal);
    QPainterPath path;
    // Insetting by half a pixel centres the one-pixel outline inside the widget, so its outer half
    // is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (m_style == Style::key) {
        // The factor is divided by the colour's own alpha, so it grows as the colour gets fainter:
        // at alpha 0.5 it is 0.08 / 0.5 = 0.16. This needs a secondary colour that is not fully
        // transparent.
        p.fillPath(path, EditorColors::withOpacity(secondary, 0.08 / secondary.alphaF()));
    } else {
        p.fillPath(path, EditorColors::textBackground(pal));
        p.setPen(QPen(EditorColors::withOpacity(secondary, 0.35 / secondary.alphaF()), 1));
        p.drawPath(path);
    }
    if (FocusRing::isShown(this))
        FocusRing::paint(p, QRectF(rect()), 6, FocusRing::colour(pal));
}
