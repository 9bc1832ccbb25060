#pragma once
// A switch-style toggle without a visible label. It never flips itself: a click or the
// space key asks for the other value through toggleRequested, and the switch shows
// whatever its owner sets with setChecked (the stored value, not the click).
#include <QAbstractButton>

class SettingsToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

Q_SIGNALS:
    void toggleRequested(bool on);

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
};
