#pragma once
// The editor's menus: plain menus that draw a destructive command ("移除", "删除当前预设")
// in the system's red.
#include <QMenu>

class WheelEditorMenu : public QMenu
{
Q_OBJECT

public:
    using QMenu::QMenu;

    static void markDestructive(QAction *action);
    static bool isDestructive(const QAction *action);
    static QColor destructiveColor();

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
