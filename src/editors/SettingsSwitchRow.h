#pragma once
// A setting row: the title across the width, then a switch bound to one stored Boolean.
#include "editors/Setting.h"

#include <QWidget>

class QLabel;
class SettingsToggleSwitch;

class SettingsSwitchRow : public QWidget
{
    Q_OBJECT
public:
    SettingsSwitchRow(const QString &title, Setting<bool> isOn, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    SettingsToggleSwitch *toggle() const { return m_switch; }
    bool isOn() const;

private:
    QLabel *m_title;
    SettingsToggleSwitch *m_switch;
};
