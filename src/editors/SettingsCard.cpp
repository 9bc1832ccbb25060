/*
 * Paints a translucent rounded panel behind a vertical layout that the caller fills with rows; the
 * colours are looked up anew at each paint, so the card keeps none of its own.
 */
#include "editors/SettingsCard.h"

#include "editors/GeneralSettingsPalette.h"

#include <QPainter>
#include <QVBoxLayout>

SettingsCard::SettingsCard(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(spacing);
    m_rows->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(GeneralSettingsPalette::faded(GeneralSettingsPalette::of(this).secondary, 0.06));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}
