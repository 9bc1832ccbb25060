#pragma once
// How the wheel wakes: the mouse card (switch, button choice, hint) and the modifier-key
// card (switch, keys), each writing straight through one setter of the wake settings
// store. The panel keeps no state: every control and every row's presence follows what
// the store holds after its normalisation, so a refused change never shows.
#include <QWidget>

class QComboBox;
class QLabel;
class SettingsFieldRow;
class SettingsSwitchRow;
class WakeModifierPicker;
class WakeSettingsStore;

class WakeSettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit WakeSettingsPanel(WakeSettingsStore &wakeSettings, QWidget *parent = nullptr);

    SettingsSwitchRow *mouseSwitch() const { return m_mouseSwitch; }
    SettingsSwitchRow *trackpadSwitch() const { return m_trackpadSwitch; }
    QComboBox *buttonPicker() const { return m_buttonPicker; }
    WakeModifierPicker *modifierPicker() const { return m_modifierPicker; }
    // The rows shown only while their method is on, and the warning of both off.
    QWidget *mouseDetails() const { return m_mouseDetails; }
    QWidget *trackpadDetails() const { return m_trackpadDetails; }
    QLabel *bothOffWarning() const { return m_warning; }

private:
    void showStoredState();

    WakeSettingsStore &m_store;
    SettingsSwitchRow *m_mouseSwitch = nullptr;
    SettingsSwitchRow *m_trackpadSwitch = nullptr;
    QComboBox *m_buttonPicker = nullptr;
    WakeModifierPicker *m_modifierPicker = nullptr;
    QWidget *m_mouseDetails = nullptr;
    QWidget *m_trackpadDetails = nullptr;
    QLabel *m_warning = nullptr;
};
