#pragma once
// The empty parts of the top bar: a press there moves the window through the window
// manager, as its title bar would.
#include <QWidget>

class SettingsWindowDragRegion : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindowDragRegion(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
