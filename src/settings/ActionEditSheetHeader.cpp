/*
 * Lays out a title and a kind badge in one row, both fixed at construction.
 */
#include "settings/ActionEditSheetHeader.h"

#include "settings/ActionTypeBadge.h"
#include "settings/SettingsDesign.h"

#include <QHBoxLayout>
#include <QLabel>

ActionEditSheetHeader::ActionEditSheetHeader(const QString &title, ActionType type, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Made without a parent; addWidget below hands the label and the badge to this widget, which
    // then owns them.
    m_title = new QLabel(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(SettingsDesign::headlineFont());
    m_badge = new ActionTypeBadge(type);
    row->addWidget(m_title);
    row->addWidget(m_badge);
    row->addStretch(1);
    setAccessibleName(title);
}

QString ActionEditSheetHeader::title() const
{
    return m_title->text();
}
