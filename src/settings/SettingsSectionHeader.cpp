/*
 * Lays out one row: title content, a stretch, then the trailing widget. Both constructors end in
 * build, which makes the row and passes the trailing widget to setTrailing, so the first one and
 * later replacements take the same path. The label exists just for the plain title form, and the
 * title methods depend on it.
 */
#include "settings/SettingsSectionHeader.h"

#include "settings/SettingsDesign.h"

#include <QHBoxLayout>
#include <QLabel>

QFont SettingsSectionHeader::titleFont()
{
    return SettingsDesign::systemFont(15, QFont::DemiBold);
}

SettingsSectionHeader::SettingsSectionHeader(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    QLabel *label = nullptr;
    // A null title makes no label, while an empty but non-null one does, so setTitle can fill it
    // later.
    if (!title.isNull()) {
        label = new QLabel(title);
        label->setTextFormat(Qt::PlainText);
        // Set before build, which reads it for the accessible name.
        m_titleLabel = label;
    }
    build(label, trailing);
}

SettingsSectionHeader::SettingsSectionHeader(QWidget *titleContent, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    build(titleContent, trailing);
}

void SettingsSectionHeader::build(QWidget *titleContent, QWidget *trailing)
{
    setMinimumHeight(int(SettingsDesign::sectionHeaderHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    if (titleContent) {
        titleContent->setFont(titleFont());
        m_row->addWidget(titleContent, 0, Qt::AlignVCenter);
        m_titleContent = titleContent;
        if (m_titleLabel)
            setAccessibleName(m_titleLabel->text());
    }
    m_row->addStretch(1);
    setTrailing(trailing);
}

void SettingsSectionHeader::setTitle(const QString &title)
{
    // With a title view there is no label, and the call does nothing.
    if (m_titleLabel) {
        m_titleLabel->setText(title);
        setAccessibleName(title);
    }
}

QString SettingsSectionHeader::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

void SettingsSectionHeader::setTrailing(QWidget *trailing)
{
    // Passing the current widget again must not reach the deletion below.
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        m_row->removeWidget(m_trailing);
        m_trailing->deleteLater();
    }
    // Null leaves the trailing side empty; a new widget is appended after the stretch and so sits
    // at the far edge.
    m_trailing = trailing;
    if (trailing)
        m_row->addWidget(trailing, 0, Qt::AlignVCenter);
}
