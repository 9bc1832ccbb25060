/*
 * Builds the wake settings cards and ties each control to a field of the store. wakeSetting wraps
 * a field and its setter as a Setting, which the switches, the button list and the modifier picker
 * read, write and observe. Separately, showStoredState follows the store's change signal and
 * decides which detail rows and which warning are visible.
 */
#include "editors/WakeSettingsPanel.h"

#include "editors/GeneralSettingsPalette.h"
#include "editors/SettingsCard.h"
#include "editors/SettingsFieldRow.h"
#include "editors/SettingsSwitchRow.h"
#include "editors/WakeModifierPicker.h"
#include "model/WakeSettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Only the WindowText role is replaced, the one a label draws its text with; the rest of the
// palette stays as it was.
QLabel *caption(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(GeneralSettingsPalette::captionFont());
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

// A setting over one field of the wake settings and its setter.
template <typename T, typename Field, typename Setter>
Setting<T> wakeSetting(WakeSettingsStore &store, Field field, Setter set)
{
    // The lambdas refer to the store itself, not to a copy, so the store must outlive every
    // Setting made here. Each read fetches the current settings again. The observer is connected
    // with a context object, so Qt ends the connection when that object is destroyed.
    Setting<T> s;
    s.read = [&store, field] { return T(store.settings().*field); };
    s.write = [&store, set](const T &value) { (store.*set)(value); };
    s.observe = [&store](QObject *context, std::function<void()> handler) {
        QObject::connect(&store, &WakeSettingsStore::settingsChanged, context, std::move(handler));
    };
    return s;
}

} // namespace

WakeSettingsPanel::WakeSettingsPanel(WakeSettingsStore &wakeSettings, QWidget *parent)
    : QWidget(parent)
    , m_store(wakeSettings)
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The mouse card.
    auto *mouseCard = new SettingsCard(10, this);
    m_mouseSwitch = new SettingsSwitchRow(
        QStringLiteral("鼠标唤出"),
        wakeSetting<bool>(m_store, &WheelWakeSettings::mouseWakeEnabled, &WakeSettingsStore::setMouseWakeEnabled),
        mouseCard);
    mouseCard->rows()->addWidget(m_mouseSwitch);
    m_mouseDetails = new QWidget(mouseCard);
    auto *mouseRows = new QVBoxLayout(m_mouseDetails);
    mouseRows->setContentsMargins(0, 0, 0, 0);
    mouseRows->setSpacing(10);
    m_buttonPicker = new QComboBox;
    m_buttonPicker->setFixedWidth(120);
    m_buttonPicker->setAccessibleName(QStringLiteral("唤出按键"));
    // The raw value is stored as item data, and both directions use it: findData to select an
    // entry, fromRawValue to read the choice. Titles and order can change without touching that
    // code.
    for (const WheelMouseButton button : WheelMouseButton::allowedButtons())
        m_buttonPicker->addItem(button.title(), button.rawValue());
    mouseRows->addWidget(new SettingsFieldRow(QStringLiteral("按键"), m_buttonPicker, m_mouseDetails));
    mouseRows->addWidget(caption(QStringLiteral("侧键对应鼠标上的前进/后退键，不会与左键、右键冲突。"),
                                 colours.secondary, m_mouseDetails));
    mouseCard->rows()->addWidget(m_mouseDetails);
    column->addWidget(mouseCard);

    const Setting<WheelMouseButton> button = wakeSetting<WheelMouseButton>(
        m_store, &WheelWakeSettings::mouseButton, &WakeSettingsStore::setMouseButton);
    const auto showButton = [this](const WheelMouseButton &b) {
        // For a button that is not in the list, findData returns -1, which leaves the box without
        // a selection.
        m_buttonPicker->setCurrentIndex(m_buttonPicker->findData(b.rawValue()));
    };
    button.bind(m_buttonPicker, showButton);
    // Uses activated, which is emitted only for a choice by the user, so selecting an entry from
    // showButton does not write to the store again. The setting and showButton are captured by
    // value because both are locals of this constructor.
    connect(m_buttonPicker, &QComboBox::activated, this, [this, button, showButton](int index) {
        const auto chosen = WheelMouseButton::fromRawValue(m_buttonPicker->itemData(index).toInt());
        // Item data that does not map to a button is ignored, and nothing is written.
        if (chosen)
            button.commit(*chosen, showButton);
    });

    // The modifier-key card.
    auto *trackpadCard = new SettingsCard(10, this);
    m_trackpadSwitch = new SettingsSwitchRow(
        QStringLiteral("触控板唤出"),
        wakeSetting<bool>(m_store, &WheelWakeSettings::trackpadWakeEnabled,
                          &WakeSettingsStore::setTrackpadWakeEnabled),
        trackpadCard);
    trackpadCard->rows()->addWidget(m_trackpadSwitch);
    m_modifierPicker = new WakeModifierPicker(
        wakeSetting<quint64>(m_store, &WheelWakeSettings::modifierMask, &WakeSettingsStore::setModifierMask));
    m_trackpadDetails = new SettingsFieldRow(QStringLiteral("按键"), m_modifierPicker, trackpadCard);
    trackpadCard->rows()->addWidget(m_trackpadDetails);
    column->addWidget(trackpadCard);

    column->addWidget(caption(QStringLiteral("按住所选按键并拖动或移动光标，即可唤出轮盘。"), colours.secondary, this));
    m_warning = caption(QStringLiteral("请至少启用一种唤出方式。"), colours.orange, this);
    column->addWidget(m_warning);

    // The signal reports later changes only, so the first state has to be applied by hand.
    showStoredState();
    connect(&m_store, &WakeSettingsStore::settingsChanged, this, &WakeSettingsPanel::showStoredState);
}

void WakeSettingsPanel::showStoredState()
{
    // One snapshot decides all three rows, so they agree with each other. With the mouse off and
    // the trackpad on, only the trackpad details show; with both off, only the warning does.
    const WheelWakeSettings s = m_store.settings();
    m_mouseDetails->setVisible(s.mouseWakeEnabled);
    m_trackpadDetails->setVisible(s.trackpadWakeEnabled);
    m_warning->setVisible(!s.mouseWakeEnabled && !s.trackpadWakeEnabled);
}
