#pragma once
// The band across the top of the settings window, 50 high: the product name (with the
// permission warning) in the middle, the notice bell and the "设置" button at the trailing
// side, the top-bar gradient behind, a hairline below. A press on the band's empty parts,
// from its leading edge to 270 px before its trailing edge, moves the window.
#include "settings/PermissionMenuButton.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class SettingsDivider;
class SettingsTopBarButton;
class SettingsTopBarIconButton;
class SettingsWindowDragRegion;

class SettingsTopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dragRegionTrailingInset = 270;

    explicit SettingsTopBar(PermissionMenuButton::Permission permission, QWidget *parent = nullptr);

    // Puts another widget in the bell's place (the notice bell with its unread badge);
    // the placeholder bell goes. The widget calls showNotices itself.
    void setBellWidget(QWidget *bell);
    QWidget *bellWidget() const { return m_bell; }
    SettingsTopBarButton *settingsButton() const { return m_settingsButton; }
    PermissionMenuButton *permissionButton() const { return m_permission; }
    SettingsWindowDragRegion *dragRegion() const { return m_dragRegion; }
    QLabel *titleLabel() const { return m_title; }
    // Its controls in the order Tab visits them (the permission warning, the bell, "设置").
    QList<QWidget *> focusRegions() const;

public Q_SLOTS:
    // The permission status was refreshed: show or hide the warning.
    void permissionChanged();

Q_SIGNALS:
    void noticesRequested(); // the placeholder bell
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeChildren();
    void applyColours();

    SettingsWindowDragRegion *m_dragRegion;
    QWidget *m_titleGroup;
    QLabel *m_title;
    PermissionMenuButton *m_permission;
    QWidget *m_trailingGroup;
    QHBoxLayout *m_trailingRow;
    QPointer<QWidget> m_bell;
    SettingsTopBarButton *m_settingsButton;
    SettingsDivider *m_divider;
};
