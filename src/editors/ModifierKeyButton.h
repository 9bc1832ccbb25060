#pragma once
// A square toggle for one modifier of the manual shortcut input, drawn without the
// platform's button chrome: accent tint when on, a faint face when off. It is at least
// 30 by 30 and grows to fit Linux key names such as "Shift".
#include <QAbstractButton>

class ModifierKeyButton : public QAbstractButton
{
Q_OBJECT
public:
    explicit ModifierKeyButton(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
