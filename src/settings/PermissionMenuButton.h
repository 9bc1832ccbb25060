#pragma once
// The orange warning beside the product title while the input permission is missing: a
// menu that says why it is needed, opens the system's settings and checks again. Gone
// (hidden) as soon as a check finds the permission granted.
#include "ui/MenuToolButton.h"

#include <functional>

class PermissionMenuButton : public MenuToolButton
{
    Q_OBJECT
public:
    struct Permission
    {
        std::function<bool()> isGranted;
        std::function<void()> openSettings; // "打开辅助功能设置"
        std::function<void()> refresh;      // "重新检测权限"
    };

    explicit PermissionMenuButton(Permission permission, QWidget *parent = nullptr);
    // Re-reads the permission and shows or hides the warning.
    void updateFromPermission();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Permission m_permission;
};
