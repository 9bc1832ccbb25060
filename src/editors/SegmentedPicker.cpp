#include "editors/SegmentedPicker.h"

#include "editors/EditorColors.h"
#include "ui/SchemeColours.h"

#include "ui/FocusRing.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// A segment: a flat push button of the style sheet below, with the program's focus ring.
class PickerSegment : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (FocusRing::isShown(this)) {
            QPainter p(this);
            FocusRing::paint(p, QRectF(rect()), 5, FocusRing::colour(window()->palette()));
        }
    }
};

} // namespace

SegmentedPicker::SegmentedPicker(const QString &accessibleLabel, const QStringList &titles,
                                 QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this))
{
    setAccessibleName(accessibleLabel);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < titles.size(); ++i) {
        auto *b = new PickerSegment(titles[i], this);
        b->setCheckable(true);
        b->setAccessibleName(titles[i]);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(22);
        m_group->addButton(b, i);
        row->addWidget(b, 1);
        m_buttons << b;
    }
    m_group->setExclusive(true);
    if (!m_buttons.isEmpty())
        m_buttons.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_current = id;
        Q_EMIT activated(id);
    });
    restyle();
    // Its style sheet keeps Qt's palette changes away from it: a switch of scheme comes
    // through the palette around it.
    SchemeColours::followPalette(this);
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_buttons.size())
        return;
    m_current = index;
    m_buttons[index]->setChecked(true);
}

void SegmentedPicker::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

void SegmentedPicker::restyle()
{
    // Colours from the window, not from this widget: its own style sheet changes its palette.
    const QPalette pal = window()->palette();
    const QColor track = EditorColors::withOpacity(EditorColors::secondary(pal), 0.12 / EditorColors::secondary(pal).alphaF());
    const QColor selected = EditorColors::isDark(pal) ? QColor(99, 99, 102) : QColor(255, 255, 255);
    setAttribute(Qt::WA_StyledBackground, true);
    const QString sheet = (QStringLiteral(
        "SegmentedPicker { background: %1; border-radius: 7px; }"
        "QPushButton { border: none; border-radius: 5px; padding: 3px 10px; color: %2; font-size: 12px; background: transparent; }"
        "QPushButton:checked { background: %3; font-weight: 600; }"
        "QPushButton:focus { outline: none; }")
        .arg(EditorColors::css(track), EditorColors::css(EditorColors::primary(pal)),
             EditorColors::css(selected)));
    // Setting a style sheet changes the palette, which calls this again: only real changes.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}
