#pragma once
// A small switch-style toggle (the mini control size): a pill with a sliding knob.
#include <QAbstractButton>

class MiniSwitch : public QAbstractButton
{
Q_OBJECT
public:
    explicit MiniSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(26, 15); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
