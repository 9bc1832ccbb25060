/*
 * Shows a heading followed by icon-and-title pills, which rebuild throws away and creates anew
 * when the hints or the palette change. The layout keeps a lasting frame, the heading first and a
 * stretch last, with the pills inserted between them. The rounded band behind them is painted by
 * the widget itself.
 */
#include "settings/SettingsGuidancePillRow.h"

#include "settings/SettingsDesign.h"
#include "ui/WheelSymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

SettingsGuidancePillRow::SettingsGuidancePillRow(const QList<SettingsGuidanceItem> &items, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(int(SettingsDesign::guidanceRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(1, 0, 8, 0);
    m_row->setSpacing(6);
    m_heading = new QLabel(QStringLiteral("操作提示"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(SettingsDesign::systemFont(11, QFont::DemiBold));
    m_row->addWidget(m_heading);
    m_row->addStretch(1);
    // Set directly, because setItems would return early for an empty list and the heading would
    // keep its default colour.
    m_items = items;
    rebuild();
}

void SettingsGuidancePillRow::setItems(const QList<SettingsGuidanceItem> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    rebuild();
}

void SettingsGuidancePillRow::rebuild()
{
    // Deleting a pill also deletes its labels and takes it out of the layout.
    for (QWidget *pill : std::as_const(m_pills))
        delete pill;
    m_pills.clear();
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    QPalette headingPalette = m_heading->palette();
    headingPalette.setColor(QPalette::WindowText, SettingsDesign::accent(scheme));
    m_heading->setPalette(headingPalette);
    const double dpr = devicePixelRatioF();
    // Index 0 is the heading. Three pills take 1 to 3 and push the stretch to 4, which keeps them
    // packed against the heading.
    int index = 1;
    for (const SettingsGuidanceItem &item : std::as_const(m_items)) {
        auto *pill = new QWidget;
        auto *pillRow = new QHBoxLayout(pill);
        pillRow->setContentsMargins(0, 0, 0, 0);
        pillRow->setSpacing(3);
        auto *icon = new QLabel;
        icon->setPixmap(WheelSymbolIcon::pixmap(item.systemImage, 12, SettingsDesign::accent(scheme), dpr));
        auto *title = new QLabel(item.title);
        title->setTextFormat(Qt::PlainText);
        title->setFont(SettingsDesign::systemFont(11, QFont::Medium));
        QPalette p = title->palette();
        p.setColor(QPalette::WindowText, SettingsDesign::hintText(scheme));
        title->setPalette(p);
        pillRow->addWidget(icon);
        pillRow->addWidget(title);
        pill->setAccessibleName(item.title);
        m_row->insertWidget(index++, pill);
        m_pills.append(pill);
    }
}

void SettingsGuidancePillRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The scheme's colours are baked into the icon pixmaps and label palettes, so a repaint alone
    // would keep the old ones. rebuild sets palettes on child labels only, so it does not lead
    // back here.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void SettingsGuidancePillRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(path, SettingsDesign::panelBackground(SettingsDesign::schemeOf(this)));
}
