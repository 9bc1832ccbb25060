#pragma once
// The preset bar's chip: the active preset's name cut at its end and a small chevron, on a
// rounded face that lights in the accent colour while the name flashes, ringed in it while
// the keyboard focus is on the chip.
#include "ui/MenuToolButton.h"

class WheelPresetChip : public MenuToolButton
{
Q_OBJECT

public:
    static constexpr int chipHeight = 28;
    static constexpr int minWidth = 72;
    static constexpr int maxWidth = 108;

    explicit WheelPresetChip(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setFlashing(bool flashing);
    bool isFlashing() const { return m_flashing; }
    void setDarkScheme(bool dark);
    // The name as drawn (cut with an ellipsis when it does not fit).
    QString shownName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont nameFont() const;

    QString m_name;
    bool m_flashing = false;
    bool m_dark = false;
    double m_flash = 0; // 0..1, eased
};
