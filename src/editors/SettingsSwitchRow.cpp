/*
 * Joins a title and a switch to one stored value: the switch asks, the setting writes, and the
 * value read back decides what the switch shows.
 */
#include "editors/SettingsSwitchRow.h"

#include "editors/GeneralSettingsPalette.h"
#include "editors/SettingsToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>

SettingsSwitchRow::SettingsSwitchRow(const QString &title, Setting<bool> isOn, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_switch(new SettingsToggleSwitch(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_title->setFont(GeneralSettingsPalette::bodyFont());
    m_title->setBuddy(m_switch);
    row->addWidget(m_title, 1, Qt::AlignVCenter | Qt::AlignLeft);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_switch->setAccessibleName(title);

    // Shared by the binding and the user's edits. setChecked emits no toggleRequested, so showing
    // a value cannot start another write.
    const auto show = [this](const bool &on) { m_switch->setChecked(on); };
    isOn.bind(this, show);
    connect(m_switch, &SettingsToggleSwitch::toggleRequested, this,
            [isOn, show](bool on) { isOn.commit(on, show); });
}

bool SettingsSwitchRow::isOn() const
{
    return m_switch->isChecked();
}
