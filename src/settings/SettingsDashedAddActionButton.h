#pragma once
// The library header's add button ("+ 新增动作"): 12 px semibold label, 10 px side
// padding, 26 high, window-coloured rounded face (0.94, 0.76 while pressed) with a dashed
// border (3 on, 3 off); dimmed to 0.78 while pressed.
#include <QAbstractButton>

class SettingsDashedAddActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsDashedAddActionButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
