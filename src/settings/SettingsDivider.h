#pragma once
// A hairline between columns: 1 px of the primary colour at opacity 0.045, across the
// other dimension of its container.
#include <QWidget>

class SettingsDivider : public QWidget
{
    Q_OBJECT
public:
    enum class Axis { horizontal, vertical };
    explicit SettingsDivider(Axis axis, QWidget *parent = nullptr);
    Axis axis() const { return m_axis; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Axis m_axis;
};
