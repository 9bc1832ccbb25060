/*
 * Lays out a fixed-width title and a control that the caller passes in, side by side in one row.
 */
#include "editors/SettingsFieldRow.h"

#include "editors/GeneralSettingsPalette.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsFieldRow::SettingsFieldRow(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_content(content)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_title->setFont(GeneralSettingsPalette::bodyFont());
    m_title->setFixedWidth(40);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setBuddy(content);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, GeneralSettingsPalette::of(this).secondary);
    m_title->setPalette(p);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Makes the row the owner, so the control is deleted together with it.
    content->setParent(this);
    row->addWidget(content, 0, Qt::AlignVCenter);
    // Takes the surplus width, so the control stays next to the title.
    row->addStretch(1);
}
