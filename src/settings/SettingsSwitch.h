#pragma once
// A small switch (the platform's small toggle in switch style): a label and a pill-shaped
// track whose knob sits right and fills with the accent colour while on. Space and a
// click toggle it.
#include <QAbstractButton>

class SettingsSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsSwitch(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int TrackWidth = 26;
    static constexpr int TrackHeight = 15;
    static constexpr int Spacing = 6;
};
