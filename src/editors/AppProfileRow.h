#pragma once
// One row of the profile column: icon, title (and subtitle), and for an application
// profile a switch that turns its own configuration on or off. The row is highlighted
// when its profile is the edited one, tinted while hovered and dimmed while its
// configuration is off; a click selects it, its context menu switches and deletes.
#include <QIcon>
#include <QWidget>

#include <functional>

#include "model/ProfileSelection.h"

class QGraphicsOpacityEffect;
class QLabel;
class QMenu;
class MiniSwitch;

class AppProfileRow : public QWidget
{
Q_OBJECT
public:
    struct Config
    {
        QString title;
        QString subtitle;
        ProfileSelection selection;
        bool showsConfigToggle = false;
        std::function<void()> onSelect;
        std::function<void(bool)> onSetConfigEnabled;
        std::function<void()> onDelete; // none for the global row
        bool isGlobal = false;          // the globe icon instead of an application's
    };

    explicit AppProfileRow(Config config, QWidget *parent = nullptr);

    const ProfileSelection &selection() const { return m_config.selection; }
    // Makes the row another profile's (same kind of row): cheaper than a new row when a
    // whole list is replaced at once.
    void reassign(Config config, const ProfileSelection &selected);
    void setTitle(const QString &title);
    void setIcon(const QIcon &icon);
    void setSelectedProfile(const ProfileSelection &selected);
    void setConfigEnabled(bool enabled);

    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    bool configEnabled() const { return m_configEnabled; }
    double rowOpacity() const;
    QString titleText() const;
    // The title as drawn: one line, cut with an ellipsis to the room the row gives it.
    QString shownTitle() const;
    QWidget *titleLabel() const;
    MiniSwitch *configSwitch() const { return m_switch; }
    QWidget *selectedDot() const { return m_dot; }
    // The context menu as it would open now (the caller owns it).
    QMenu *makeContextMenu(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Config m_config;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_configEnabled = true;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
    MiniSwitch *m_switch = nullptr;
    QWidget *m_dot = nullptr;
    QGraphicsOpacityEffect *m_opacity;
};
