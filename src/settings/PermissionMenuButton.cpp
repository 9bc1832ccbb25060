/*
 * Paints a warning triangle that opens a menu, and hides the button when the permission callback
 * reports a grant. The constructor and the menu's recheck entry both go through
 * updateFromPermission(). Nothing here polls, so a change made elsewhere shows only after that
 * method is called again.
 */
#include "settings/PermissionMenuButton.h"

#include "settings/SettingsButtonPainter.h"
#include "ui/FocusRing.h"
#include "settings/SettingsDesign.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

PermissionMenuButton::PermissionMenuButton(Permission permission, QWidget *parent)
    : MenuToolButton(parent), m_permission(std::move(permission))
{
    setObjectName(QStringLiteral("permissionMenuButton"));
    setAccessibleName(QStringLiteral("需要辅助功能权限"));
    setToolTip(QStringLiteral("需要辅助功能权限"));
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setFixedSize(20, 20);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));

    auto *menu = new QMenu(this);
    menu->setAccessibleName(QStringLiteral("需要辅助功能权限"));
    QAction *note = menu->addAction(QStringLiteral("需要辅助功能权限才能模拟快捷键和输入文字。"));
    // Being disabled makes the entry a line of text that can't be chosen.
    note->setEnabled(false);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("打开辅助功能设置")), &QAction::triggered, this, [this] {
        if (m_permission.openSettings)
            m_permission.openSettings();
    });
    connect(menu->addAction(QStringLiteral("重新检测权限")), &QAction::triggered, this, [this] {
        // The refresh comes first, so that the check below asks for the state after it.
        if (m_permission.refresh)
            m_permission.refresh();
        updateFromPermission();
    });
    menu->addSeparator();
    QAction *restart = menu->addAction(QStringLiteral("授权后请完全退出并重新打开本应用。"));
    restart->setEnabled(false);
    setMenu(menu);
    updateFromPermission();
}

void PermissionMenuButton::updateFromPermission()
{
    // Without a callback the permission counts as granted, and the button stays hidden.
    const bool granted = m_permission.isGranted ? m_permission.isGranted() : true;
    setVisible(!granted);
}

void PermissionMenuButton::paintEvent(QPaintEvent *)
{
    // "exclamationmark.triangle.fill" at 14 px, orange.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box runs from 3 to 17 in the 20 px button, with its centre at 10. The triangle's base
    // thus lies at y 16, the stroke of the mark runs from 7.5 to 11.5, and its dot sits at 14.
    const QRectF box(3, 3, 14, 14);
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom() - 1);
    triangle.lineTo(box.left(), box.bottom() - 1);
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(255, 149, 0));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.center().x(), box.top() + 4.5), QPointF(box.center().x(), box.top() + 8.5));
    p.drawPoint(QPointF(box.center().x(), box.top() + 11));
    if (SettingsButtonPainter::showsFocusRing(this))
        FocusRing::paint(p, QRectF(rect()), 6, FocusRing::colour(SettingsDesign::schemeOf(this)));
}
