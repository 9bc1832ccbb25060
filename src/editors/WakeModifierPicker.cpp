/*
 * Lays out one toggle button per modifier flag, each working on the same stored mask.
 */
#include "editors/WakeModifierPicker.h"

#include "editors/WakeModifierKeyButton.h"
#include "model/ModifierFlags.h"

#include <QHBoxLayout>

QList<quint64> WakeModifierPicker::flagsInOrder()
{
    return {ModifierFlags::Control, ModifierFlags::Option, ModifierFlags::Shift, ModifierFlags::Command};
}

WakeModifierPicker::WakeModifierPicker(Setting<quint64> mask, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("唤出修饰键"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (quint64 flag : flagsInOrder()) {
        // Each button gets its own copy of the setting, so the mask must not be moved from inside
        // the loop. The order of m_buttons matches flagsInOrder.
        auto *button = new WakeModifierKeyButton(ModifierFlags::linuxName(flag), flag, mask, this);
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons << button;
    }
}
