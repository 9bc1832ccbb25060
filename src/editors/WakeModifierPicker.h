#pragma once
// The wake modifier keys in a row: Super, Alt, Shift and Ctrl, the Linux keys of the
// stored Control, Option, Shift and Command bits, all bound to one mask.
#include "editors/Setting.h"

#include <QList>
#include <QWidget>

class WakeModifierKeyButton;

class WakeModifierPicker : public QWidget
{
    Q_OBJECT
public:
    explicit WakeModifierPicker(Setting<quint64> mask, QWidget *parent = nullptr);

    const QList<WakeModifierKeyButton *> &buttons() const { return m_buttons; }
    // The stored flags in the order of the row.
    static QList<quint64> flagsInOrder();

private:
    QList<WakeModifierKeyButton *> m_buttons;
};
