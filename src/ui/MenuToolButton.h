#pragma once
// A tool button that opens a menu (the preset chip, "编辑预设", the permission warning):
// a screen reader finds the open menu and its items under the button (MenuOwnerAccessible).
#include <QToolButton>

class MenuToolButton : public QToolButton
{
Q_OBJECT

public:
    explicit MenuToolButton(QWidget *parent = nullptr);
};
