#pragma once
// One modifier key of the wake picker: a square face with the key's Linux name, on while
// every bit of its flag is set in the stored mask. A click adds or removes the flag in the
// mask (cut to its bits 16 to 31 first) and writes it; the face shows the stored mask.
#include "editors/Setting.h"

#include <QAbstractButton>

class WakeModifierKeyButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr quint64 FlagBits = 0xFFFF0000;

    WakeModifierKeyButton(const QString &label, quint64 flag, Setting<quint64> mask,
                          QWidget *parent = nullptr);

    quint64 flag() const { return m_flag; }
    // The mask after a click on a button of this flag.
    static quint64 toggledMask(quint64 mask, quint64 flag);
    static bool isOn(quint64 mask, quint64 flag);

    QSize sizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void show(const quint64 &mask);

    quint64 m_flag;
    Setting<quint64> m_mask;
};
